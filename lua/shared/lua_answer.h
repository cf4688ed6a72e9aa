// The boundary between Lua and the C++ that gathers an answer: nothing may
// be thrown into the Lua runtime, so a failure gives the function's own
// "not found" answer. The value is computed before anything is pushed.
#pragma once

#include <lua.hpp>

#include <string>

namespace zel_lua {

template <typename Gather>
int AnswerText(lua_State* L, Gather gather, const char* onFailure) {
  std::string answer;
  try {
    answer = gather();
  } catch (...) {
    answer = onFailure;
  }
  lua_pushlstring(L, answer.data(), answer.size());
  return 1;
}

template <typename Gather>
int AnswerBoolean(lua_State* L, Gather gather) {
  bool answer = false;
  try {
    answer = gather();
  } catch (...) {
    answer = false;
  }
  lua_pushboolean(L, answer ? 1 : 0);
  return 1;
}

}  // namespace zel_lua
