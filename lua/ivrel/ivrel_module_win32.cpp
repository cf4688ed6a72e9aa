// The ivrel Lua module: plain queries about the machine, each answering
// exactly one value and never raising a Lua error.
#include <lua.hpp>

#include "lua/ivrel/system_queries_win32.h"
#include "lua/shared/lua_answer.h"

using zel_lua::AnswerBoolean;
using zel_lua::AnswerText;

namespace {

// The last argument is handed to AnswerText beside the query; here a single space, where the other
// text queries give a word or "".
int lua_SYS_GetSysDescription(lua_State* L) { return AnswerText(L, zel_lua::SystemDescription, " "); }

int lua_SYS_GetIEDescription(lua_State* L) { return AnswerText(L, zel_lua::InternetExplorerDescription, "unknow"); }

// The administrator test becomes "admin" or "user", and "user" is also what goes to AnswerText
// beside it.
int lua_SYS_GetUserDescription(lua_State* L) {
  return AnswerText(L, [] { return std::string(zel_lua::IsAdministratorAccount() ? "admin" : "user"); }, "user");
}

int lua_SYS_IsWebConnected(lua_State* L) { return AnswerBoolean(L, zel_lua::IsWebConnected); }

int lua_SYS_IsUACOpen(lua_State* L) { return AnswerBoolean(L, zel_lua::IsUacOpen); }

// Wrapped in a lambda rather than passed by name as the other boolean queries are; the result
// reaches AnswerBoolean unchanged.
int lua_SYS_IsInstallAntiVirus(lua_State* L) {
  return AnswerBoolean(L, [] { return zel_lua::IsAntivirusInstalled(); });
}

int lua_SYS_IsFirewallOpen(lua_State* L) { return AnswerBoolean(L, zel_lua::IsFirewallOpen); }

int lua_SYS_IsAutoOpen(lua_State* L) { return AnswerBoolean(L, zel_lua::IsAutoRunOpen); }

int lua_SYS_IsAdmin(lua_State* L) { return AnswerBoolean(L, zel_lua::IsAdministratorAccount); }

// The language id is pushed as a Lua number directly, without going through the answer helpers,
// and is the one value returned.
int lua_SYS_GetLangID(lua_State* L) {
  lua_pushnumber(L, zel_lua::SystemLanguageId());
  return 1;
}

// nil and false ask for the local address, any other value for the public one.
int lua_SYS_GetSysIP(lua_State* L) {
  // A missing first argument reads as nil too, so calling with no arguments asks for the local
  // address.
  const bool publicAddress = lua_toboolean(L, 1) != 0;
  // The flag is captured by value, so the lambda only needs it while AnswerText runs the query.
  return AnswerText(L, [publicAddress] { return zel_lua::SystemIpAddress(publicAddress); }, "");
}

int lua_SYS_GetCpuSernumber(lua_State* L) { return AnswerText(L, zel_lua::ProcessorId, ""); }

int lua_SYS_GetDiskSernumber(lua_State* L) { return AnswerText(L, zel_lua::FirstDiskId, ""); }

int lua_SYS_GetMac(lua_State* L) {
  return AnswerText(L, [] { return zel_lua::FirstAdapterMac(); }, "");
}

// The final pair of nulls ends the list; luaL_register stops there, so every entry must come
// before it.
const luaL_Reg kIvrelFunctions[] = {
    {"lua_SYS_GetSysDescription", lua_SYS_GetSysDescription},
    {"lua_SYS_GetIEDescription", lua_SYS_GetIEDescription},
    {"lua_SYS_GetUserDescription", lua_SYS_GetUserDescription},
    {"lua_SYS_IsWebConnected", lua_SYS_IsWebConnected},
    {"lua_SYS_IsUACOpen", lua_SYS_IsUACOpen},
    {"lua_SYS_IsInstallAntiVirus", lua_SYS_IsInstallAntiVirus},
    {"lua_SYS_IsFirewallOpen", lua_SYS_IsFirewallOpen},
    {"lua_SYS_IsAutoOpen", lua_SYS_IsAutoOpen},
    {"lua_SYS_IsAdmin", lua_SYS_IsAdmin},
    {"lua_SYS_GetLangID", lua_SYS_GetLangID},
    {"lua_SYS_GetSysIP", lua_SYS_GetSysIP},
    {"lua_SYS_GetCpuSernumber", lua_SYS_GetCpuSernumber},
    {"lua_SYS_GetDiskSernumber", lua_SYS_GetDiskSernumber},
    {"lua_SYS_GetMac", lua_SYS_GetMac},
    {nullptr, nullptr},
};

}  // namespace

// luaL_register fills the global table "ivrel" with these functions and leaves that table on the
// stack, and returning 1 hands it to require.
extern "C" int luaopen_ivrel(lua_State* L) {
  luaL_register(L, "ivrel", kIvrelFunctions);
  return 1;
}
