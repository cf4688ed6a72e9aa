// The nesko Lua module: which browsers are installed, as one text of
// twenty digits read from the registry.
#include <lua.hpp>

#include "lua/nesko/browser_text.h"
#include "lua/nesko/browser_wrap_win32.h"

namespace {

// One wrap for the life of the library; it holds no state.
const zel_lua::CBrowserWrap& BrowserWrap() {
  static const zel_lua::CBrowserWrap wrap;
  return wrap;
}

// Any argument, even an explicit nil, asks for nothing.
int GetUserBrowser(lua_State* L) {
  if (lua_gettop(L) > 0) {
    lua_pushnil(L);
    return 1;
  }
  std::string text;
  try {
    text = zel_lua::ComposeBrowserText(BrowserWrap());
  } catch (...) {
    text.assign(zel_lua::kBrowserTextLength, '0');
  }
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

const luaL_Reg kNeskoFunctions[] = {
    {"GetUserBrowser", GetUserBrowser},
    {nullptr, nullptr},
};

}  // namespace

extern "C" int luaopen_nesko(lua_State* L) {
  luaL_register(L, "nesko", kNeskoFunctions);
  return 1;
}
