#include "testing/card_vendors/standin_answers.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace card_vendors {
namespace {

// Passing the address of this function finds the library holding this code rather than the host
// program, without adding a reference to it.
std::string ThisModuleStem() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ThisModuleStem), &module);
  char path[MAX_PATH] = {};
  GetModuleFileNameA(module, path, MAX_PATH);
  std::string stem = path;
  stem = stem.substr(stem.find_last_of("\\/") + 1);
  // Cuts at the first dot, so a path ending in \GPKPin.dll gives "GPKPin" and then "GPKPIN".
  stem = stem.substr(0, stem.find('.'));
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return stem;
}

std::string VariableName(const char* name) { return ThisModuleStem() + "_" + name; }

}  // namespace

std::string Answer(const char* name, const std::string& fallback) {
  const std::string variable = VariableName(name);
  // A null buffer asks only for the size, which counts the terminating zero; 0 means the variable
  // is unset.
  const DWORD size = GetEnvironmentVariableA(variable.c_str(), nullptr, 0);
  if (size == 0) return fallback;
  std::vector<char> value(size + 1, '\0');
  GetEnvironmentVariableA(variable.c_str(), value.data(), size + 1);
  return value.data();
}

int NumberAnswer(const char* name, int fallback) {
  const std::string text = Answer(name, "");
  // Text that is not a number gives atoi's 0, not the fallback.
  return text.empty() ? fallback : std::atoi(text.c_str());
}

void RecordCall(const std::string& call) {
  const std::string variable = VariableName("CALLS");
  const std::string calls = Answer("CALLS", "") + call + ";";
  SetEnvironmentVariableA(variable.c_str(), calls.c_str());
  // For calls made in another process, such as a script host.
  const std::string log = Answer("CALL_LOG", "");
  if (log.empty()) return;
  // OPEN_ALWAYS creates the log on first use and FILE_APPEND_DATA puts each write at its end, so
  // calls from several processes accumulate.
  HANDLE file = CreateFileA(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, (call + ";").data(), static_cast<DWORD>(call.size() + 1), &written, nullptr);
  CloseHandle(file);
}

}  // namespace card_vendors
