# Every deliverable and every stand-in for an outside DLL must load on
# Windows XP SP3: a test fails when one imports a function that XP lacks
# (scripts/check-xp-imports over scripts/xp-missing-exports.txt), and a
# self-test shows the check catching one in a deliberately bad program.
if(NOT ZEL_WIN32)
  return()
endif()

set(ZEL_XP_CHECK ${CMAKE_SOURCE_DIR}/scripts/check-xp-imports)
set(ZEL_XP_MISSING ${CMAKE_SOURCE_DIR}/scripts/xp-missing-exports.txt)

get_property(deliverables GLOBAL PROPERTY ZEL_DELIVERABLES)
get_property(standins GLOBAL PROPERTY ZEL_OUTSIDE_DLL_STANDINS)
set(binaries ${ZEL_LUA_DIR}/bin/lua51.dll)
foreach(target ${deliverables} ${standins})
  list(APPEND binaries $<TARGET_FILE:${target}>)
endforeach()
add_test(NAME xp_imports_check COMMAND ${ZEL_XP_CHECK} ${ZEL_XP_MISSING} ${binaries})

add_test(NAME xp_imports_check_catches_a_vista_import
  COMMAND ${CMAKE_COMMAND} -DCHECK=${ZEL_XP_CHECK} -DMISSING=${ZEL_XP_MISSING}
          -DBINARY=$<TARGET_FILE:vista_import_probe> -DEXPECTED=KERNEL32.dll!GetTickCount64
          -P ${CMAKE_SOURCE_DIR}/cmake/expect_xp_import_found.cmake)
