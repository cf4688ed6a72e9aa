#include "service/tests/win32/update_world.h"

#include <algorithm>
#include <sstream>

#include "common/win/unique_handle.h"
#include "service/file_digest.h"
#include "service/service_names.h"
#include "service/tests/win32/wine_test_support.h"
#include "testing/win32/process_runner.h"

namespace ostrel_test {

void MakeFolders(const std::string& path) {
  // The search starts at index 3, past "C:\", and each prefix is created in turn: "C:\a\b" gives
  // "C:\a", then the full path; folders that already exist just make the call fail.
  for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1)) {
    CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
  }
  CreateDirectoryA(path.c_str(), nullptr);
}

void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA data;
  // A path that cannot be searched skips straight to removing the folder itself.
  zel::UniqueFindHandle search(FindFirstFileA((path + "\\*").c_str(), &data));
  if (search) {
    do {
      const std::string name = data.cFileName;
      if (name == "." || name == "..") continue;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path + "\\" + name);
      } else {
        DeleteFileA((path + "\\" + name).c_str());
      }
    } while (FindNextFileA(search.Get(), &data));
  }
  // The search handle is released before the folder itself is removed.
  search.Reset();
  RemoveDirectoryA(path.c_str());
}

// Any readable attributes count, so folders exist too.
bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The local server serves this folder's contents under /quenbar.
std::string ServerFilesDir() { return ServerStateDir() + "files\\quenbar"; }

std::string SignedList(const std::vector<ListFile>& files, const std::string& rootVersion) {
  std::string signedList;
  // rootVersion is passed on to the list's root Version.
  zel_list_signer::SignList(zel_list_signer::ListXml(files, rootVersion), zel_list_signer::TestListPrivateKeyPem(),
                            &signedList);
  return signedList;
}

ListFile EntryFor(const std::string& path, const std::string& fileName, const std::string& digest,
                  const std::string& bytes) {
  // Size is written as a decimal string, e.g. 13 for "a single file"; digest is kept as the caller
  // gave it.
  const ostrel::FileFacts facts = ostrel::FactsOfBytes(bytes);
  return ListFile{path, fileName, digest, std::to_string(facts.size), facts.sha256};
}

namespace {

zel::UniqueRegKey OpenAssistantKey(const std::string& assistantName) {
  zel::UniqueRegKey key;
  // Creates the key when it is absent, so setters work on a fresh key.
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, ostrel::SettingsKeyPath(assistantName).c_str(), 0, nullptr, 0,
                  KEY_ALL_ACCESS, nullptr, key.Receive(), nullptr);
  return key;
}

}  // namespace

void SetKeyText(const std::string& assistantName, const char* name, const std::string& value) {
  // The length includes the terminating zero, as REG_SZ expects.
  RegSetValueExA(OpenAssistantKey(assistantName).Get(), name, 0, REG_SZ,
                 reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1));
}

void SetKeyNumber(const std::string& assistantName, const char* name, DWORD value) {
  RegSetValueExA(OpenAssistantKey(assistantName).Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                 sizeof value);
}

std::string KeyText(const std::string& assistantName, const char* name) {
  char buffer[300] = {};
  // One byte short of the buffer, so a zero always ends the text; a longer value fails the query
  // and reads as "(missing)".
  DWORD size = sizeof buffer - 1;
  if (RegQueryValueExA(OpenAssistantKey(assistantName).Get(), name, nullptr, nullptr,
                       reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) {
    return "(missing)";
  }
  return std::string(buffer);
}

void DeleteAssistantKey(const std::string& assistantName) {
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, ostrel::SettingsKeyPath(assistantName).c_str());
}

void CreateAssistantKey(const std::string& assistantName, const std::string& installPath,
                        const std::string& serverUrl) {
  // Deleted first, so no value from an earlier test survives.
  DeleteAssistantKey(assistantName);
  SetKeyText(assistantName, "Path", installPath);
  // An empty serverUrl leaves ServerURL absent.
  if (!serverUrl.empty()) SetKeyText(assistantName, "ServerURL", serverUrl);
}

std::vector<std::string> RecordOf(const std::string& program) {
  std::vector<std::string> lines;
  // An absent record reads as no lines.
  std::istringstream text(ReadWholeFile(program + ".record"));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

bool WaitForRecordLine(const std::string& program, const std::string& line, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  // Checks at least once even with a timeout of 0, then every 50 ms; the unsigned subtraction
  // stays right across a tick count wrap.
  do {
    const std::vector<std::string> lines = RecordOf(program);
    if (std::find(lines.begin(), lines.end(), line) != lines.end()) return true;
    Sleep(50);
  } while (GetTickCount() - start < timeoutMs);
  return false;
}

std::string PeerText(const char* prefix, const std::string& assistant, const char* command, const std::string& data) {
  return ostrel::PeerMessage(prefix, assistant, command, data);
}

StandIn::StandIn(const std::string& program, const std::string& answers, const std::string& assistant)
    : program_(program) {
  // Deleting the old record keeps a "started" line from an earlier run from counting.
  DeleteFileA((program + ".record").c_str());
  WriteWholeFile(program + ".answers", answers);
  std::string commandLine = zel_testing::Quoted(program) + (assistant.empty() ? "" : " --assistant " + assistant);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    return;
  }
  // The thread handle is only closed; the process handle is kept for the destructor.
  zel::UniqueHandle thread(info.hThread);
  process_.Reset(info.hProcess);
  // started() is true only after the program has written "started" within 10 s.
  started_ = WaitForRecordLine(program, "started", 10000);
}

StandIn::~StandIn() {
  // Only a program still running is terminated, with up to 5 s for it to end.
  if (process_ && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.Get(), 0);
    WaitForSingleObject(process_.Get(), 5000);
  }
}

std::vector<std::string> StandIn::Messages() const {
  std::vector<std::string> lines = RecordOf(program_);
  // Leaves only the messages received, in record order.
  lines.erase(std::remove(lines.begin(), lines.end(), "started"), lines.end());
  return lines;
}

bool StandIn::WaitForMessage(const std::string& message, DWORD timeoutMs) const {
  return WaitForRecordLine(program_, message, timeoutMs);
}

}  // namespace ostrel_test
