// Runs the built Pendrel program, which lies beside the test program.
#pragma once

#include <string>
#include <vector>

namespace pendrel_testing {

struct ProgramRun {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};

ProgramRun RunPendrel(const std::vector<std::string>& arguments);

}  // namespace pendrel_testing
