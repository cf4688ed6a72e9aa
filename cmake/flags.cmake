add_compile_options(-Wall -Wextra)
# The trees the scripts configure (and so CI) turn every warning into an error.
option(ZEL_WERROR "Treat compiler warnings as errors" OFF)
if(ZEL_WERROR)
  add_compile_options(-Werror)
endif()

if(ZEL_WIN32)
  # Everything static: a deliverable imports system DLLs and its named
  # outside DLLs only, never a mingw runtime DLL.
  # Windows XP SP3 is the oldest system served: its API set is the one
  # declared, and newer behaviour is looked up at run time. Test programs
  # (zel_test), which run only under Wine, may use Windows 7's. PSAPI_VERSION
  # 1 binds the process-status calls to psapi.dll, as XP has them, not to
  # Windows 7's K32 names in kernel32.
  set(zel_winnt "$<IF:$<BOOL:$<TARGET_PROPERTY:ZEL_TEST_PROGRAM>>,0x0601,0x0501>")
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=${zel_winnt} WINVER=${zel_winnt} PSAPI_VERSION=1)
  add_link_options(-static -static-libgcc -static-libstdc++)
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
else()
  # Off only for the Release tree the benchmarks are measured in.
  option(ZEL_SANITIZE "Build the native flavour under ASan and UBSan" ON)
endif()
if(NOT ZEL_WIN32 AND ZEL_SANITIZE)
  set(ZEL_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${ZEL_SANITIZERS})
  add_link_options(${ZEL_SANITIZERS})
endif()
