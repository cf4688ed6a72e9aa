include(GoogleTest)

if(ZEL_WIN32)
  # ctest runs the Windows test programs through Wine, in this build's own
  # prefix (scripts/wine-run).
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run --build ${CMAKE_BINARY_DIR})
endif()

# A release ships stripped deliverables; their symbols go into .debug files
# beside them, each named in its binary's debug link.
option(ZEL_SPLIT_DEBUG "Strip the deliverables and keep their debug information in .debug files" OFF)
if(ZEL_WIN32 AND ZEL_SPLIT_DEBUG)
  add_compile_options(-g)
  find_program(ZEL_OBJCOPY ${ZEL_CROSS}-objcopy REQUIRED)
  find_program(ZEL_STRIP ${ZEL_CROSS}-strip REQUIRED)
endif()

# zel_deliverable(<target> <file name>): one of the shipped binaries, built
# under its own name and installed into dist/ (its .debug file into
# dist/debug/ when split).
function(zel_deliverable target file_name)
  get_filename_component(stem ${file_name} NAME_WE)
  get_filename_component(ext ${file_name} EXT)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${stem} PREFIX "" SUFFIX ${ext})
  install(FILES $<TARGET_FILE:${target}> DESTINATION .)
  if(ZEL_WIN32 AND ZEL_SPLIT_DEBUG)
    set(debug_file $<TARGET_FILE:${target}>.debug)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${ZEL_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${debug_file}
      COMMAND ${ZEL_STRIP} --strip-all $<TARGET_FILE:${target}>
      COMMAND ${ZEL_OBJCOPY} --add-gnu-debuglink=${debug_file} $<TARGET_FILE:${target}>
      VERBATIM)
    install(FILES ${debug_file} DESTINATION debug)
  endif()
  set_property(GLOBAL APPEND PROPERTY ZEL_DELIVERABLES ${target})
endfunction()

# zel_outside_dll_standin(<target>): a stand-in for an outside DLL that a
# deliverable loads; held to the deliverables' rule of loading on
# Windows XP SP3 (cmake/xp_imports.cmake).
function(zel_outside_dll_standin target)
  set_property(GLOBAL APPEND PROPERTY ZEL_OUTSIDE_DLL_STANDINS ${target})
endfunction()

# zel_test(<name> SOURCES ... LIBS ...): a GoogleTest program. Native tests
# are registered one by one; a Windows test program is one CTest test, so
# that its fixtures start what they need once per run of the program.
function(zel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  set_target_properties(${name} PROPERTIES ZEL_TEST_PROGRAM ON)
  if(ZEL_WIN32)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES)
  endif()
endfunction()

# zel_loopback_port(<var> <slot>): a port on 127.0.0.1 for a test server.
# Fixed per build tree, so that trees tested side by side do not meet; each
# server of one tree takes its own slot (0-9) so that none meets another.
#   0 address-echo page, 1 update server (HTTPS), 2 update server (HTTP)
function(zel_loopback_port var slot)
  string(MD5 hash "${CMAKE_BINARY_DIR}")
  string(SUBSTRING "${hash}" 0 4 hash)
  math(EXPR port "20000 + (0x${hash} % 2000) * 10 + ${slot}")
  set(${var} ${port} PARENT_SCOPE)
endfunction()
