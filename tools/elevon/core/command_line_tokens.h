// Splitting the launcher's command line, and what to launch from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace elevon {

// Tokens separated by spaces and tabs. A token that starts with a double
// quote runs to the next double quote (or the end) and is dropped when it
// is blank; elsewhere a double quote is an ordinary character.
std::vector<std::string> TokenizeCommandLine(const std::string& commandLine);

// The program to start: the second token when there are exactly two.
bool ProgramToLaunch(const std::string& commandLine, std::string* program);

// The debugger-output line for a failed launch, or empty for none.
std::string LaunchFailureMessage(uint32_t error);

}  // namespace elevon
