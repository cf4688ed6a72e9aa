// What Marrick does with its arguments, over a narrow view of the service
// control manager so that every path can be exercised without one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace marrick {

constexpr char kServiceName[] = "zelEBService";
constexpr size_t kMaxServicePath = 260;
constexpr uint32_t kStateRunning = 4;  // SERVICE_RUNNING
constexpr int kMaxStopRequests = 10;
constexpr uint32_t kStopWaitMs = 500;

namespace message {
constexpr char kUsage[] = "Usage: to install|delete a service\nMarrick.exe -i|-d [service program path]\n";
constexpr char kUnknownCommand[] = "Unknown command argument";
constexpr char kNeedBinary[] = "Need service binary file!\n";
constexpr char kOpenManagerFailed[] = "openSCManager failed!\n";
constexpr char kAlreadyRegistered[] = "Service registered!\n";
constexpr char kCreateFailed[] = "CreateService failed!\n";
constexpr char kOpenServiceFailed[] = "Open services failed!\n";
constexpr char kQueryFailed[] = "Qurey service status failed";
constexpr char kDeleted[] = "Delete service succeed!";
constexpr char kDeleteFailed[] = "Delete service failed!";
}  // namespace message

// The operations Marrick needs. One instance serves one run and closes
// whatever it opened when it goes away.
class ServiceManager {
 public:
  virtual ~ServiceManager() = default;
  virtual bool Connect() = 0;
  virtual bool OpenExisting() = 0;
  virtual bool Create(const std::string& binaryPath) = 0;
  virtual void Start() = 0;
  virtual bool QueryStatus() = 0;
  // Sends a stop request and returns the state it reports.
  virtual uint32_t SendStop() = 0;
  virtual bool Remove() = 0;
};

// The machine around the tool: its own folder, files, the clock, stdout.
class Environment {
 public:
  virtual ~Environment() = default;
  // The folder holding Marrick.exe, with its trailing backslash.
  virtual std::string ModuleDirectory() = 0;
  virtual bool FileExists(const std::string& path) = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;
  virtual void Print(const char* text) = 0;
};

// A path with no drive colon is relative to the tool's own folder. Empty
// when the result would not fit MAX_PATH.
std::string ResolveServicePath(const std::string& moduleDirectory, const std::string& given);

// The binary path as the service manager stores it: quoted, so that a path
// with blanks ("C:\Program Files\...") cannot be taken for a shorter program
// followed by arguments.
std::string QuotedCommand(const std::string& path);

// Runs the tool for the arguments after the program name; returns the exit code.
int Run(const std::vector<std::string>& args, ServiceManager& manager, Environment& environment);

}  // namespace marrick
