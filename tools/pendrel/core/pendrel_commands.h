// The publishing tool's commands, independent of the platform: the program
// entry only hands over its arguments and streams.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace pendrel {

enum ExitCode : int {
  kExitDone = 0,
  kExitRejected = 1,  // the list is not one the update service would accept
  kExitUsage = 2,     // unknown command, wrong arguments
  kExitFailed = 3,    // a file or key could not be read, written or made
};

extern const char kUsage[];

// `arguments` without the program name.
int RunCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace pendrel
