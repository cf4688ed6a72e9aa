#include <algorithm>

#include "testing/win32/process_runner.h"
#include "tools/pendrel/tests/run_program.h"

namespace pendrel_testing {

ProgramRun RunPendrel(const std::vector<std::string>& arguments) {
  std::string line = zel_testing::Quoted(zel_testing::ThisProgramDirectory() + PENDREL_PROGRAM);
  for (const std::string& argument : arguments) line += " " + zel_testing::Quoted(argument);
  const zel_testing::ProcessResult result = zel_testing::RunProcess(line);
  ProgramRun run;
  if (result.finished) {
    run.exitCode = static_cast<int>(result.exitCode);
    // Text-mode output ends its lines with CR LF here.
    run.output = result.output;
    run.output.erase(std::remove(run.output.begin(), run.output.end(), '\r'), run.output.end());
  }
  return run;
}

}  // namespace pendrel_testing
