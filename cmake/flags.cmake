add_compile_options(-Wall -Wextra)

if(ZEL_WIN32)
  # Everything static: a deliverable imports system DLLs and its named
  # outside DLLs only, never a mingw runtime DLL.
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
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
