# The Windows side of the update service: the Win32 edge, the shipped
# Ostrel.exe, a loopback build of it for the tests and the demo, and the
# tests under Wine.

# gmEnvelopePacked is bound by ordinal 4 from an import library with a
# NONAME entry.
set(QUILLON_IMPORT_LIB ${CMAKE_CURRENT_BINARY_DIR}/libquillon_ordinal.dll.a)
add_custom_command(
  OUTPUT ${QUILLON_IMPORT_LIB}
  COMMAND ${ZEL_CROSS}-dlltool -d ${CMAKE_CURRENT_SOURCE_DIR}/quillon_import.def -l ${QUILLON_IMPORT_LIB}
  DEPENDS quillon_import.def)
add_custom_target(quillon_ordinal_implib DEPENDS ${QUILLON_IMPORT_LIB})
add_dependencies(ostrel_core quillon_ordinal_implib)
target_link_libraries(ostrel_core PUBLIC ${QUILLON_IMPORT_LIB})

add_library(ostrel_win32 STATIC
  service_log_win32.cpp http_client_win32.cpp settings_registry_win32.cpp assistant_updater_win32.cpp
  pipe_server_win32.cpp service_context_win32.cpp update_files_win32.cpp session_bridge_win32.cpp
  update_flows_win32.cpp update_commands_win32.cpp replacement_win32.cpp
  peer_sender_win32.cpp)
target_link_libraries(ostrel_win32 PUBLIC ostrel_core zel_common wininet wtsapi32 ole32 psapi)

# The endpoints are compiled in. The shipped program carries the bank's;
# the loopback build points at the reference update server on 127.0.0.1,
# on the update server's ports of this build tree.
set(OSTREL_UPDATE_SERVER_BASE "https://ebupdate.zelbank.example" CACHE STRING "Update server base (HTTPS, no path)")
set(OSTREL_DEFAULT_DOWNLOAD_BASE "http://www.zelbank.example/quenbar" CACHE STRING "Default download base URL")
set(OSTREL_PROBE_ADDRESS "203.0.113.10" CACHE STRING "Probe address sent with the configuration fetch")

zel_loopback_port(OSTREL_LOOPBACK_HTTPS_PORT 1)
zel_loopback_port(OSTREL_LOOPBACK_HTTP_PORT 2)
set(OSTREL_LOOPBACK_STATE_DIR ${CMAKE_BINARY_DIR}/bin/update_server)

function(ostrel_program target update_base download_base probe)
  add_executable(${target} service_host_win32.cpp endpoints.cpp)
  target_link_libraries(${target} PRIVATE ostrel_win32)
  target_compile_definitions(${target} PRIVATE OSTREL_UPDATE_SERVER_BASE="${update_base}"
                             OSTREL_DEFAULT_DOWNLOAD_BASE="${download_base}" OSTREL_PROBE_ADDRESS="${probe}")
  add_dependencies(${target} Quillon)
endfunction()

ostrel_program(Ostrel "${OSTREL_UPDATE_SERVER_BASE}" "${OSTREL_DEFAULT_DOWNLOAD_BASE}" "${OSTREL_PROBE_ADDRESS}")
zel_deliverable(Ostrel Ostrel.exe)

set(OSTREL_LOOPBACK_UPDATE_SERVER_BASE "https://127.0.0.1:${OSTREL_LOOPBACK_HTTPS_PORT}")
set(OSTREL_LOOPBACK_DOWNLOAD_BASE "http://127.0.0.1:${OSTREL_LOOPBACK_HTTP_PORT}/quenbar")
set(OSTREL_LOOPBACK_PROBE "127.0.0.1")
ostrel_program(ostrel_loopback "${OSTREL_LOOPBACK_UPDATE_SERVER_BASE}" "${OSTREL_LOOPBACK_DOWNLOAD_BASE}"
               "${OSTREL_LOOPBACK_PROBE}")
# For the demo and later tests: what the loopback build talks to.
file(WRITE ${CMAKE_BINARY_DIR}/bin/loopback/endpoints.txt
  "update_server_base=${OSTREL_LOOPBACK_UPDATE_SERVER_BASE}\n"
  "default_download_base=${OSTREL_LOOPBACK_DOWNLOAD_BASE}\n"
  "probe_address=${OSTREL_LOOPBACK_PROBE}\n"
  "https_port=${OSTREL_LOOPBACK_HTTPS_PORT}\n"
  "http_port=${OSTREL_LOOPBACK_HTTP_PORT}\n"
  "server_state_dir=${OSTREL_LOOPBACK_STATE_DIR}\n")
set_target_properties(ostrel_loopback PROPERTIES OUTPUT_NAME Ostrel
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/loopback)
add_custom_command(TARGET ostrel_loopback POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Quillon> $<TARGET_FILE:libgm_standin>
          ${CMAKE_BINARY_DIR}/bin/loopback)
add_dependencies(ostrel_loopback libgm_standin)

zel_test(ostrel_core_test SOURCES ${OSTREL_CORE_TESTS} LIBS ostrel_core zel_list_signer Quillon)

zel_update_server_fixture(ostrel_update_server ${OSTREL_LOOPBACK_STATE_DIR}
                          ${OSTREL_LOOPBACK_HTTPS_PORT} ${OSTREL_LOOPBACK_HTTP_PORT})

zel_test(ostrel_test
  SOURCES tests/win32/wine_test_support.cpp tests/win32/service_driver.cpp tests/win32/update_world.cpp
          tests/win32/http_client_test.cpp tests/win32/settings_test.cpp tests/win32/service_test.cpp
          tests/win32/update_files_test.cpp tests/win32/session_bridge_test.cpp tests/win32/update_road_test.cpp
  LIBS ostrel_win32 zel_test_support zel_list_signer zel::jsoncpp Quillon)
target_compile_definitions(ostrel_test PRIVATE OSTREL_LOOPBACK_HTTPS_PORT=${OSTREL_LOOPBACK_HTTPS_PORT}
                           OSTREL_LOOPBACK_HTTP_PORT=${OSTREL_LOOPBACK_HTTP_PORT})
add_dependencies(ostrel_test ostrel_loopback Marrick Elevon assistant_peer standin_Velune standin_reZiz zel_log_reader)
set_tests_properties(ostrel_test PROPERTIES FIXTURES_REQUIRED ostrel_update_server)
