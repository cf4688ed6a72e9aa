// The world of an update run for the Windows tests: an install folder with
// its lists, the reference server's files with signed lists, the settings
// key of an assistant, and the peer stand-ins.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/win/unique_handle.h"
#include "testing/list_signer/list_signer.h"

namespace ostrel_test {

using zel_list_signer::ListFile;

void MakeFolders(const std::string& path);
void RemoveTree(const std::string& path);
bool FileExists(const std::string& path);

// Files below the reference server's "/quenbar", as <root>\quenbar\...
std::string ServerFilesDir();
// "Digest.xml" text signed with the tests' key, the root's "Version" given
// when not empty.
std::string SignedList(const std::vector<ListFile>& files, const std::string& rootVersion = "");
// An entry with "Size" and "SHA256" of the bytes given.
ListFile EntryFor(const std::string& path, const std::string& fileName, const std::string& digest,
                  const std::string& bytes);

// The settings key of an assistant, created afresh with "Path" and
// "ServerURL" (when not empty); other values as given.
void CreateAssistantKey(const std::string& assistantName, const std::string& installPath,
                        const std::string& serverUrl);
void SetKeyText(const std::string& assistantName, const char* name, const std::string& value);
void SetKeyNumber(const std::string& assistantName, const char* name, DWORD value);
std::string KeyText(const std::string& assistantName, const char* name);
void DeleteAssistantKey(const std::string& assistantName);

// A peer stand-in (program "Velune.exe" or "reZiz.exe" at `program`) with
// the answers given ("UserConfirmCmd=no" lines); started for `assistant`
// (empty: the default) and waited for until its pipe is up.
class StandIn {
 public:
  StandIn(const std::string& program, const std::string& answers, const std::string& assistant = "");
  ~StandIn();
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  bool started() const { return started_; }
  // The messages it received, without the "started" lines.
  std::vector<std::string> Messages() const;
  bool WaitForMessage(const std::string& message, DWORD timeoutMs) const;

 private:
  std::string program_;
  bool started_ = false;
  zel::UniqueHandle process_;
};

std::vector<std::string> RecordOf(const std::string& program);
// Waits until the record of the program holds the line.
bool WaitForRecordLine(const std::string& program, const std::string& line, DWORD timeoutMs);
// The pop-up or assistant message text the service writes.
std::string PeerText(const char* prefix, const std::string& assistant, const char* command, const std::string& data);

}  // namespace ostrel_test
