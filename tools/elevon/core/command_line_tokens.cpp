/*
 * Splits the launcher's command line into tokens in one forward scan and picks the program to
 * start from them. The scan skips blanks, then reads either a quoted run up to the next double
 * quote or a bare run up to the next blank. The launch choice depends only on how many tokens
 * there are. The failure text covers two error codes and is empty for every other code.
 */
#include "tools/elevon/core/command_line_tokens.h"

namespace elevon {
namespace {

constexpr char kSeparators[] = " \t";
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorCancelled = 1223;

bool IsBlank(const std::string& text) { return text.find_first_not_of(kSeparators) == std::string::npos; }

}  // namespace

std::vector<std::string> TokenizeCommandLine(const std::string& commandLine) {
  std::vector<std::string> tokens;
  size_t pos = 0;
  const size_t end = commandLine.size();
  while (pos < end) {
    pos = commandLine.find_first_not_of(kSeparators, pos);
    if (pos == std::string::npos) break;
    // Quoted token: the opening quote is dropped and the text runs to the next quote, or to the
    // end when none follows. A quoted token holding only blanks or nothing is skipped, so "   " in
    // quotes adds no token.
    if (commandLine[pos] == '"') {
      const size_t close = commandLine.find('"', pos + 1);
      const size_t stop = close == std::string::npos ? end : close;
      std::string token = commandLine.substr(pos + 1, stop - pos - 1);
      if (!IsBlank(token)) tokens.push_back(token);
      // Resuming just past the closing quote means text right after it starts a new token: "a b"
      // followed by c gives "a b" and "c".
      pos = close == std::string::npos ? end : close + 1;
    } else {
      // A bare token ends only at the next blank, so any double quote inside it is kept: ab"c d"
      // gives ab"c and d".
      const size_t stop = commandLine.find_first_of(kSeparators, pos);
      tokens.push_back(commandLine.substr(pos, stop == std::string::npos ? std::string::npos : stop - pos));
      pos = stop == std::string::npos ? end : stop;
    }
  }
  return tokens;
}

bool ProgramToLaunch(const std::string& commandLine, std::string* program) {
  std::vector<std::string> tokens = TokenizeCommandLine(commandLine);
  // Exactly two tokens are needed: the launcher's own name and the program. With one token, or
  // three or more, *program is left untouched and false is returned.
  if (tokens.size() != 2) return false;
  *program = tokens[1];
  return true;
}

std::string LaunchFailureMessage(uint32_t error) {
  switch (error) {
    case kErrorCancelled:
      return "ShellExecuteEx ERROR_CANCELLED";
    case kErrorFileNotFound:
      return "ShellExecuteEx ERROR_FILE_NOT_FOUND";
    default:
      return std::string();
  }
}

}  // namespace elevon
