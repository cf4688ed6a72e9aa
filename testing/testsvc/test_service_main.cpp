// The smallest Windows service: runs until it is asked to stop.
#include <windows.h>

namespace {

SERVICE_STATUS_HANDLE g_statusHandle;
HANDLE g_stopEvent;

// Stop is accepted only while running, so no stop request arrives during the start or stop-pending
// states.
void Report(DWORD state) {
  SERVICE_STATUS status = {};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
  SetServiceStatus(g_statusHandle, &status);
}

// Every other control is answered NO_ERROR and does nothing.
DWORD WINAPI Control(DWORD control, DWORD, LPVOID, LPVOID) {
  if (control == SERVICE_CONTROL_STOP) {
    Report(SERVICE_STOP_PENDING);
    SetEvent(g_stopEvent);
  }
  return NO_ERROR;
}

// Blocks on the manual-reset event until Control sets it, then reports stopped.
void WINAPI ServiceMain(DWORD, LPSTR*) {
  // An own-process service ignores the name, so the empty string works.
  g_statusHandle = RegisterServiceCtrlHandlerExA("", Control, nullptr);
  if (g_statusHandle == nullptr) return;
  g_stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  Report(SERVICE_RUNNING);
  WaitForSingleObject(g_stopEvent, INFINITE);
  CloseHandle(g_stopEvent);
  Report(SERVICE_STOPPED);
}

}  // namespace

int main() {
  char name[] = "";
  SERVICE_TABLE_ENTRYA table[] = {{name, ServiceMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherA(table) ? 0 : 1;
}
