# Imported targets for the libraries the code links against:
# zel::crypto, zel::tinyxml, zel::jsoncpp, zel::lua51 and GTest.
# Windows: the cross-built copies that scripts/build-deps left in its cache.
# Native: the system's -dev packages. Both flavours include jsoncpp as
# <json/json.h>, TinyXML as <tinyxml.h> and Lua as <lua.hpp>/<lua.h>.

if(ZEL_WIN32)
  if(NOT ZEL_DEPS_FILE)
    message(FATAL_ERROR "Set ZEL_DEPS_FILE to the file that scripts/build-deps writes (scripts/configure does)")
  endif()
  include(${ZEL_DEPS_FILE})

  # The runtime's thread library built for Windows XP and freeing its TLS
  # slot on unload, found before the toolchain's own.
  add_link_options(-L${ZEL_WINPTHREADS_DIR}/lib)

  add_library(zel::crypto STATIC IMPORTED)
  set_target_properties(zel::crypto PROPERTIES
    IMPORTED_LOCATION ${ZEL_OPENSSL_DIR}/lib/libcrypto.a
    INTERFACE_INCLUDE_DIRECTORIES ${ZEL_OPENSSL_DIR}/include
    INTERFACE_LINK_LIBRARIES "ws2_32;crypt32")

  add_library(zel::tinyxml STATIC IMPORTED)
  set_target_properties(zel::tinyxml PROPERTIES
    IMPORTED_LOCATION ${ZEL_TINYXML_DIR}/lib/libtinyxml.a
    INTERFACE_INCLUDE_DIRECTORIES ${ZEL_TINYXML_DIR}/include
    INTERFACE_COMPILE_DEFINITIONS TIXML_USE_STL)

  add_library(zel::jsoncpp STATIC IMPORTED)
  set_target_properties(zel::jsoncpp PROPERTIES
    IMPORTED_LOCATION ${ZEL_JSONCPP_DIR}/lib/libjsoncpp.a
    INTERFACE_INCLUDE_DIRECTORIES ${ZEL_JSONCPP_DIR}/include)

  # The modules and the host share the one lua51.dll.
  add_library(zel::lua51 SHARED IMPORTED)
  set_target_properties(zel::lua51 PROPERTIES
    IMPORTED_LOCATION ${ZEL_LUA_DIR}/bin/lua51.dll
    IMPORTED_IMPLIB ${ZEL_LUA_DIR}/lib/liblua51.dll.a
    INTERFACE_INCLUDE_DIRECTORIES ${ZEL_LUA_DIR}/include)
  set(ZEL_LUA_HOST ${ZEL_LUA_DIR}/bin/lua.exe)

  list(PREPEND CMAKE_PREFIX_PATH ${ZEL_GTEST_DIR})
  find_package(GTest CONFIG REQUIRED)
else()
  find_package(OpenSSL 3.0 REQUIRED)
  add_library(zel::crypto ALIAS OpenSSL::Crypto)

  find_library(ZEL_TINYXML_LIB tinyxml REQUIRED)
  add_library(zel::tinyxml UNKNOWN IMPORTED)
  set_target_properties(zel::tinyxml PROPERTIES
    IMPORTED_LOCATION ${ZEL_TINYXML_LIB}
    INTERFACE_COMPILE_DEFINITIONS TIXML_USE_STL)

  find_library(ZEL_JSONCPP_LIB jsoncpp REQUIRED)
  add_library(zel::jsoncpp UNKNOWN IMPORTED)
  set_target_properties(zel::jsoncpp PROPERTIES
    IMPORTED_LOCATION ${ZEL_JSONCPP_LIB}
    INTERFACE_INCLUDE_DIRECTORIES /usr/include/jsoncpp)

  find_library(ZEL_LUA_LIB lua5.1 REQUIRED)
  add_library(zel::lua51 UNKNOWN IMPORTED)
  set_target_properties(zel::lua51 PROPERTIES
    IMPORTED_LOCATION ${ZEL_LUA_LIB}
    INTERFACE_INCLUDE_DIRECTORIES /usr/include/lua5.1)

  find_package(GTest REQUIRED)
endif()
