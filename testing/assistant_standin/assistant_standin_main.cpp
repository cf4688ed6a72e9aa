// Stands in for the assistant program (built as Velune.exe) and the pop-up
// notifier (built as reZiz.exe) on the receiving side: serves the peer pipe,
// records every command, and answers "UserConfirmCmd" and "QuitCmd" through
// the answer events as the test set it. After answering "QuitCmd" it ends,
// releasing its files as the real peers do.
//
//   Velune.exe | reZiz.exe [--assistant <name>]      (default "ZELBank")
//
// Beside the program:
//   <program>.answers  optional; lines "<command>=yes|no|silence|noyes"
//                      (noyes sets the no-answer event, then the yes one);
//                      a command without a line is answered yes
//   <program>.record   appended: "started" at start, then each message as
//                      received, one per line
// It ends by itself after kLifetimeMs so that a forgotten one goes away.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/win/unique_handle.h"
#include "service/service_names.h"

namespace {

#if defined(ZEL_STANDIN_POP)
constexpr char kPrefix[] = "ZEL_Pop";
#else
constexpr char kPrefix[] = "ZEL_Assistant";
#endif
constexpr DWORD kLifetimeMs = 120000;
constexpr DWORD kReadLimit = 4096;

std::string ProgramPath() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return path;
}

std::map<std::string, std::string> ReadAnswers(const std::string& path) {
  std::map<std::string, std::string> answers;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t equals = line.find('=');
    if (equals != std::string::npos) answers[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return answers;
}

void Record(const std::string& text) {
  std::ofstream(ProgramPath() + ".record", std::ios::app | std::ios::binary) << text << "\n";
}

class Answerer {
 public:
  explicit Answerer(std::string assistant) : assistant_(std::move(assistant)) {}

  // Sets the event the answer names; the handle stays open, so an event
  // set before the service opened it keeps its state.
  void Answer(const std::string& command, const std::string& answer) {
    if (answer == "silence") return;
    if (answer == "no" || answer == "noyes") Set(command, false);
    if (answer != "no") Set(command, true);
  }

 private:
  void Set(const std::string& command, bool yes) {
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE);
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, &descriptor, FALSE};
    zel::UniqueHandle event(CreateEventA(&attributes, FALSE, FALSE,
                                         ostrel::PeerAnswerEventName(kPrefix, command, assistant_, yes).c_str()));
    SetEvent(event.Get());
    events_.push_back(std::move(event));
  }

  std::string assistant_;
  std::vector<zel::UniqueHandle> events_;
};

HANDLE NewInstance(const std::string& name) {
  return CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                          PIPE_UNLIMITED_INSTANCES, 0, kReadLimit, 0, nullptr);
}

// Returns when a "QuitCmd" was answered.
void Serve(const std::string& assistant) {
  const std::string pipeName = ostrel::PeerPipeName(kPrefix, assistant);
  const std::string messageStart = std::string(kPrefix) + assistant;
  Answerer answerer(assistant);
  // A listening instance always exists, so the service never finds the
  // pipe busy or missing between two messages.
  zel::UniqueHandle listening(NewInstance(pipeName));
  if (!listening) return;
  Record("started");
  for (;;) {
    if (!ConnectNamedPipe(listening.Get(), nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
    zel::UniqueHandle connected(listening.Take());
    listening = zel::UniqueHandle(NewInstance(pipeName));
    char buffer[kReadLimit];
    DWORD read = 0;
    ReadFile(connected.Get(), buffer, sizeof buffer, &read, nullptr);
    const std::string message(buffer, read);
    Record(message);
    const size_t separator = message.find(ostrel::kMessageSeparator);
    if (message.compare(0, messageStart.size(), messageStart) != 0 || separator == std::string::npos) continue;
    const std::string command = message.substr(messageStart.size(), separator - messageStart.size());
    if (command != ostrel::kUserConfirmCmd && command != ostrel::kQuitCmd) continue;
    const auto answers = ReadAnswers(ProgramPath() + ".answers");
    const auto found = answers.find(command);
    const std::string answer = found == answers.end() ? "yes" : found->second;
    answerer.Answer(command, answer);
    if (command == ostrel::kQuitCmd && answer != "silence") {
      Sleep(200);  // the service opens the event before this process ends
      return;
    }
  }
}

DWORD WINAPI ServeThread(LPVOID assistant) {
  Serve(*static_cast<const std::string*>(assistant));
  ExitProcess(0);
}

}  // namespace

int main(int argc, char** argv) {
  std::string assistant = ostrel::kAssistantName;
  if (argc == 3 && std::strcmp(argv[1], "--assistant") == 0) assistant = argv[2];
  zel::UniqueHandle thread(CreateThread(nullptr, 0, ServeThread, &assistant, 0, nullptr));
  Sleep(kLifetimeMs);
  return 0;
}
