// Pendrel: the release engineers' tool for the signed file lists.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "tools/pendrel/core/pendrel_commands.h"

int main(int argc, char** argv) {
  try {
    return pendrel::RunCommand(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return pendrel::kExitFailed;
  }
}
