// A Lua module for the tests only: it sets the process's COM security the
// way a host program would before any script runs, and keeps COM
// initialised, so that ivrel's own CoInitializeSecurity call comes too late.
#include <windows.h>
#include <objbase.h>

#include <lua.hpp>

namespace {

int Claim(lua_State* L) {
  const HRESULT entered = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const HRESULT secured = CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                               RPC_C_IMP_LEVEL_IDENTIFY, nullptr, EOAC_NONE, nullptr);
  lua_pushboolean(L, SUCCEEDED(entered) && SUCCEEDED(secured));
  return 1;
}

const luaL_Reg kFunctions[] = {
    {"Claim", Claim},
    {nullptr, nullptr},
};

}  // namespace

extern "C" __declspec(dllexport) int luaopen_com_security(lua_State* L) {
  luaL_register(L, "com_security", kFunctions);
  return 1;
}
