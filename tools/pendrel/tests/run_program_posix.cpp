#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "tools/pendrel/tests/run_program.h"

namespace pendrel_testing {
namespace {

std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string ProgramPath() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / PENDREL_PROGRAM).string();
}

}  // namespace

ProgramRun RunPendrel(const std::vector<std::string>& arguments) {
  std::string line = ShellQuoted(ProgramPath());
  for (const std::string& argument : arguments) line += " " + ShellQuoted(argument);
  ProgramRun run;
  FILE* pipe = popen((line + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace pendrel_testing
