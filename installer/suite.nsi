; Setup program of the assistant support suite. Installs the deliverables
; into the assistant's install folder (the /D= option, else the "Path" the
; assistant's installer wrote, else a default), registers and starts the
; update service, registers both controls, and writes an uninstaller that
; undoes all of it. Silent with /S.
;
; Built by CMake: makensis -DSTAGE=<folder with the deliverables>
;   -DOUTFILE=<setup program> -DVERSION=<a.b.c.d> suite.nsi

Unicode true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include "LogicLib.nsh"

!define ASSISTANT_KEY "Software\Morvane\Velune\ZELBank"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZELBankSupportSuite"
!define UNINSTALLER "ZELBankSuiteUninstall.exe"

Name "ZELBank assistant support suite"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\ZEL Bank"
InstallDirRegKey HKLM "${ASSISTANT_KEY}" "Path"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "ZELBank assistant support suite"
VIAddVersionKey "FileDescription" "ZELBank assistant support suite setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "ZELBank"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Stops and deletes the service when an earlier copy registered it, so that
; its program can be replaced.
!macro StopService
  ${If} ${FileExists} "$INSTDIR\Marrick.exe"
    ExecWait '"$INSTDIR\Marrick.exe" -d'
    ; The service manager may still be ending the process.
    Sleep 1000
  ${EndIf}
!macroend

Section "Suite"
  SetOutPath "$INSTDIR"
  !insertmacro StopService
  SetOverwrite on
  File "${STAGE}\Ostrel.exe"
  File "${STAGE}\Quillon.dll"
  File "${STAGE}\Marrick.exe"
  File "${STAGE}\Elevon.exe"
  File "${STAGE}\Tullon.dll"
  File "${STAGE}\Draxel.dll"
  File "${STAGE}\Fennor.dll"
  File "${STAGE}\Ivrel.dll"
  File "${STAGE}\Nesko.dll"
  File "${STAGE}\Pellum.ocx"
  File "${STAGE}\Sarvex.dll"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "ZELBank assistant support suite"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "ZELBank"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  ClearErrors
  RegDLL "$INSTDIR\Pellum.ocx"
  RegDLL "$INSTDIR\Sarvex.dll"
  ${If} ${Errors}
    DetailPrint "registering the controls failed"
    SetErrorLevel 2
    Abort "The controls could not be registered."
  ${EndIf}

  ExecWait '"$INSTDIR\Marrick.exe" -i "$INSTDIR\Ostrel.exe"' $0
  ${If} $0 != 0
    DetailPrint "Marrick.exe -i ended with $0"
    SetErrorLevel 3
    Abort "The update service could not be registered."
  ${EndIf}
SectionEnd

Section "Uninstall"
  !insertmacro StopService
  UnRegDLL "$INSTDIR\Pellum.ocx"
  UnRegDLL "$INSTDIR\Sarvex.dll"
  Delete "$INSTDIR\Ostrel.exe"
  Delete "$INSTDIR\Quillon.dll"
  Delete "$INSTDIR\Marrick.exe"
  Delete "$INSTDIR\Elevon.exe"
  Delete "$INSTDIR\Tullon.dll"
  Delete "$INSTDIR\Draxel.dll"
  Delete "$INSTDIR\Fennor.dll"
  Delete "$INSTDIR\Ivrel.dll"
  Delete "$INSTDIR\Nesko.dll"
  Delete "$INSTDIR\Pellum.ocx"
  Delete "$INSTDIR\Sarvex.dll"
  ; The service's own enciphered log goes with it.
  Delete "$INSTDIR\ZELAutoUpdateService.log"
  Delete "$INSTDIR\${UNINSTALLER}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; The assistant's folder stays; a folder the suite alone filled goes.
  RMDir "$INSTDIR"
SectionEnd
