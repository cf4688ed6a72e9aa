// Marrick.exe -i <service program path> | -d
#include <string>
#include <vector>

#include "tools/marrick/service_manager_win32.h"

// Drops argv[0], so args[0] is the switch; Run's return value becomes the process exit code.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  marrick::Win32ServiceManager manager;
  marrick::Win32Environment environment;
  return marrick::Run(args, manager, environment);
}
