/*
 * Carries out the update service's commands. Each update check starts its own thread, which takes
 * ownership of an UpdateThreadStart. The thread takes one snapshot of the server config, builds a
 * CAssistantUpdater from it and runs the automatic or manual flow; a RunGate ticket keeps two runs
 * for the same assistant from overlapping. "DownLoadFileCmd" fetches one file into the install
 * folder through a temporary file and checks it against the installed list. "TimeCmd" forwards the
 * server's time answer to the assistant.
 */
#include "service/update_commands_win32.h"

#include <memory>

#include "common/win/unique_handle.h"
#include "service/assistant_updater_win32.h"
#include "service/http_client_win32.h"
#include "service/peer_sender_win32.h"
#include "service/relative_path.h"
#include "service/service_names.h"
#include "service/settings_registry_win32.h"
#include "service/update_plan.h"
#include "service/xml_list.h"

namespace ostrel {
namespace {

// How long forwarding the time answer to the assistant may take.
constexpr DWORD kTimeAnswerTimeoutMs = 5000;
// A run that found nothing to update also exits with kExitDone, because its flow returns true.
constexpr DWORD kExitDone = 1;
constexpr DWORD kExitFailed = 0;
// "Download succeeded" / "Download failed", in the system code page (GBK).
constexpr char kDownloadSucceeded[] = "\xCF\xC2\xD4\xD8\xB3\xC9\xB9\xA6";
constexpr char kDownloadFailed[] = "\xCF\xC2\xD4\xD8\xCA\xA7\xB0\xDC";

using RunFlow = bool (*)(UpdateServices&, CAssistantUpdater&);

// A run takes the assistant's place in the gate before it touches the
// download or install folder, so two runs never meet there.
RunGate::Ticket EnterRun(UpdateServices& services, const std::string& name) {
  // A falsy ticket means another run already holds this name; the callers keep the ticket in a
  // local for their whole update call.
  RunGate::Ticket ticket = services.runs.TryEnter(name);
  if (!ticket) services.log.LogWrite("UpdateOneAssistant refused: another update run is in progress", name.c_str());
  return ticket;
}

// The gate is only entered once an update is found to be needed, so a check that finds nothing to
// do never waits for or blocks another run.
bool RunAuto(UpdateServices& services, CAssistantUpdater& updater) {
  const std::string& name = updater.assistantName();
  if (!updater.NeedUpdate(true)) {
    services.log.LogWrite("AutoUpdateOneAssistant_Thread NoNeed AutoUpdate!", name.c_str());
    return true;
  }
  const RunGate::Ticket ticket = EnterRun(services, name);
  if (!ticket) return false;
  const bool done = updater.UpdateSelf_Auto();
  services.log.LogWrite(done ? "UpdateOneAssistant Force Success!" : "UpdateOneAssistant Force Failed!", name.c_str());
  return done;
}

// The assistant always gets exactly one result for kCheckNewVersionCmd. It is false when no update
// is needed or the gate refuses, and true once the run is about to start; the update's own outcome
// is only logged.
bool RunManual(UpdateServices& services, CAssistantUpdater& updater) {
  const std::string& name = updater.assistantName();
  if (!updater.NeedUpdate(false)) {
    services.log.LogWrite("ManualUpdateOneAssistant_Thread NoNeed AutoUpdate!", name.c_str());
    updater.SignalCmdResult(kCheckNewVersionCmd, false);
    return true;
  }
  const RunGate::Ticket ticket = EnterRun(services, name);
  if (!ticket) {
    updater.SignalCmdResult(kCheckNewVersionCmd, false);
    return false;
  }
  updater.SignalCmdResult(kCheckNewVersionCmd, true);
  const bool done = updater.UpdateSelf_Manual();
  services.log.LogWrite(done ? "UpdateOneAssistant Manual Success!" : "UpdateOneAssistant Manual Failed!",
                        name.c_str());
  return done;
}

// The unique_ptr deletes the start block on every return, including after an exception. The whole
// run uses the config as it was at this snapshot.
DWORD RunThread(LPVOID argument, RunFlow flow) {
  const std::unique_ptr<UpdateThreadStart> start(static_cast<UpdateThreadStart*>(argument));
  try {
    const ServerConfigSnapshot config = start->services->config.Snapshot();
    CAssistantUpdater updater(start->services->log, start->assistantName, config.downloadBase, config.updateMode,
                              config.serverVersion);
    return flow(*start->services, updater) ? kExitDone : kExitFailed;
  } catch (...) {
    // Out of memory ends the run as a failed one; the service goes on.
    return kExitFailed;
  }
}

// If CreateThread fails, no routine will receive the start block, so it is deleted here; otherwise
// the routine owns it.
void StartThread(UpdateServices& services, LPTHREAD_START_ROUTINE routine) {
  auto* start = new UpdateThreadStart{&services, kAssistantName};
  zel::UniqueHandle thread(CreateThread(nullptr, 0, routine, start, 0, nullptr));
  if (!thread) delete start;
}

// Into a file beside the target that takes the target's place only when it
// is complete and, where the installed list gives "Size" or "SHA256" for
// that path, matches them.
bool DownloadOneFile(UpdateServices& services, const std::string& installPath, const std::string& relative,
                     const std::string& remote, const std::string& local) {
  // Load's result is not checked. When the list cannot be read, or has no entry for this path, the
  // file is downloaded under the general kDownloadSizeCap and is not checked.
  CXmlList installedList(ListTextToAnsi);
  installedList.Load(MakeUpdaterPaths("", installPath).installedList);
  std::string folder, fileName;
  SplitRelativePath(relative, &folder, &fileName);
  const FileListIndex installed(installedList);
  const ListEntry* entry = installed.Find(folder, fileName);
  const std::string temporary = DownloadTempPath(local);
  // With an entry, the cap comes from that entry, so a file larger than its listed size can be
  // stopped during the download.
  if (!DownloadToFile(remote, temporary, entry ? DownloadCapFor(*entry, kDownloadSizeCap) : kDownloadSizeCap)) {
    DeleteFileA(temporary.c_str());
    return false;
  }
  const std::string difference = entry ? CheckDownloadedFileAt(*entry, temporary) : std::string();
  if (!difference.empty()) {
    services.log.LogWrite(local + ": " + difference, "VerifyFailed");
    DeleteFileA(temporary.c_str());
    return false;
  }
  // The target is only replaced by a complete, checked file; on any failure it keeps its old
  // contents and the temporary file is removed.
  if (!MoveFileExA(temporary.c_str(), local.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

DWORD WINAPI AutoUpdateOneAssistant_Thread(LPVOID start) { return RunThread(start, RunAuto); }

DWORD WINAPI ManualUpdateOneAssistant_Thread(LPVOID start) { return RunThread(start, RunManual); }

// Returns as soon as the thread is started; the result for the command is signalled from that
// thread.
void OnCheckNewVersionCmd(UpdateServices& services) {
  services.log.LogWrite("begin NewVersionCmd", "DoCmd");
  StartThread(services, ManualUpdateOneAssistant_Thread);
}

void OnAutoCheckNewVersionCmd(UpdateServices& services) {
  services.log.LogWrite("begin AutoNewVersionCmd", "DoCmd");
  StartThread(services, AutoUpdateOneAssistant_Thread);
}

void OnDownLoadFileCmd(UpdateServices& services, const std::string& data) {
  services.log.LogWrite("begin DownLoadFileCmd", "DoCmd");
  PeerSender peers(services.log, kAssistantName);
  // The service runs as LocalSystem: the file must land inside the install folder.
  if (!IsContainedRelativePath(data)) {
    services.log.LogWrite(data, "DownLoadFileRefused");
    peers.SignalCmdResult(kDownLoadFileCmd, false);
    return;
  }
  const std::string installPath = ReadInstallPath(kAssistantName);
  // For example, data "lua\a.lua" under install path P gives P\lua\a.lua locally and
  // <downloadBase>/lua\a.lua remotely.
  const std::string local = installPath + "\\" + data;
  const std::string remote = services.config.Snapshot().downloadBase + "/" + data;
  services.log.LogWrite(local, "strLocalDownLoadFile");
  services.log.LogWrite(remote, "strRemoteFile");
  if (DownloadOneFile(services, installPath, data, remote, local)) {
    services.log.LogWrite(kDownloadSucceeded, "Msg");
    peers.SignalCmdResult(kDownLoadFileCmd, true);
  } else {
    services.log.LogWrite(kDownloadFailed, "Msg");
    // A failed download also clears the config's fetched flag.
    services.config.SetFetched(false);
    peers.SignalCmdResult(kDownLoadFileCmd, false);
  }
}

// The request's result is not checked, so whatever the response holds, possibly empty, is sent on
// to the assistant.
void OnTimeCmd(UpdateServices& services) {
  services.log.LogWrite("begin TimeCmd", "DoCmd");
  std::string response;
  services.exchange.HTTPRequest(kTimePath, "", &response, false, false);
  PeerSender(services.log, kAssistantName).SendToAssistant(PeerRequest{kTimeCmd, response, false, false,
                                                                       kTimeAnswerTimeoutMs});
}

}  // namespace ostrel
