/*
 * Dispatches Marrick's arguments to install or delete one fixed-name service, doing all its work
 * through the ServiceManager and Environment interfaces so tests can supply fakes. Every path
 * connects to the manager first, then opens the existing service, and only then creates, stops or
 * removes it. Each failure prints one message and returns 1. Install also resolves the binary path
 * against the tool's own folder and quotes it before handing it to Create.
 */
#include "tools/marrick/core/service_registration.h"

namespace marrick {
namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

int Install(const std::vector<std::string>& args, ServiceManager& manager, Environment& environment) {
  // The existence check takes args[1] as given, before ResolveServicePath; only the path handed to
  // Create is resolved.
  if (args.size() != 2 || !environment.FileExists(args[1])) {
    environment.Print(message::kNeedBinary);
    return kFailure;
  }
  const std::string path = ResolveServicePath(environment.ModuleDirectory(), args[1]);
  if (path.empty()) {
    environment.Print(message::kNeedBinary);
    return kFailure;
  }
  if (!manager.Connect()) {
    environment.Print(message::kOpenManagerFailed);
    return kFailure;
  }
  // An existing service counts as success: a notice is printed, 0 is returned, and nothing is
  // created or started.
  if (manager.OpenExisting()) {
    environment.Print(message::kAlreadyRegistered);
    return kSuccess;
  }
  if (!manager.Create(QuotedCommand(path))) {
    environment.Print(message::kCreateFailed);
    return kFailure;
  }
  // Start's outcome is not checked, so a created service returns 0 whether or not it starts.
  manager.Start();
  return kSuccess;
}

void StopWhileRunning(ServiceManager& manager, Environment& environment) {
  uint32_t state = kStateRunning;
  // Stops after the first request whose reported state is not running, or after kMaxStopRequests
  // tries. A service that stays running gets 10 requests, each followed by a 500 ms wait, about 5
  // s in all.
  for (int request = 0; request < kMaxStopRequests && state == kStateRunning; ++request) {
    state = manager.SendStop();
    if (state == kStateRunning) environment.Sleep(kStopWaitMs);
  }
}

int Delete(ServiceManager& manager, Environment& environment) {
  if (!manager.Connect()) {
    environment.Print(message::kOpenManagerFailed);
    return kFailure;
  }
  if (!manager.OpenExisting()) {
    environment.Print(message::kOpenServiceFailed);
    return kFailure;
  }
  // A failed status query only prints a message; the service is still removed, without any stop
  // request.
  if (manager.QueryStatus()) {
    StopWhileRunning(manager, environment);
  } else {
    environment.Print(message::kQueryFailed);
  }
  if (!manager.Remove()) {
    environment.Print(message::kDeleteFailed);
    return kFailure;
  }
  environment.Print(message::kDeleted);
  return kSuccess;
}

}  // namespace

std::string ResolveServicePath(const std::string& moduleDirectory, const std::string& given) {
  // No colon means the path is relative: "Ostrel.exe" with "C:\Tools\" becomes
  // "C:\Tools\Ostrel.exe", while "D:\Bank\Ostrel.exe" is kept as it is. A result of 260 characters
  // or more comes back empty, and Install treats that like a missing binary.
  std::string path = given.find(':') == std::string::npos ? moduleDirectory + given : given;
  return path.size() < kMaxServicePath ? path : std::string();
}

std::string QuotedCommand(const std::string& path) { return '"' + path + '"'; }

int Run(const std::vector<std::string>& args, ServiceManager& manager, Environment& environment) {
  if (args.empty()) {
    environment.Print(message::kUsage);
    return kFailure;
  }
  if (args[0] == "-i") return Install(args, manager, environment);
  // Delete ignores any further arguments.
  if (args[0] == "-d") return Delete(manager, environment);
  environment.Print(message::kUnknownCommand);
  return kFailure;
}

}  // namespace marrick
