// The two registry roots the modules read, named without a Windows header
// so that the rules over them build and test on any platform.
#pragma once

namespace zel_lua {

enum class RegRoot { kLocalMachine, kCurrentUser };

}  // namespace zel_lua
