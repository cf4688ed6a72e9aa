/*
 * Implements Marrick's service-manager and environment interfaces on the Win32 API. Connect must
 * come first: it stores the manager handle that OpenExisting and Create use. Those in turn store
 * the service handle that Start, QueryStatus, SendStop and Remove act on, and both handles sit in
 * owning wrappers that close them when the object goes away. The environment side reports the
 * executable's folder, checks files, sleeps and prints to stdout.
 */
#include "tools/marrick/service_manager_win32.h"

#include <fcntl.h>
#include <io.h>
#include <shlwapi.h>

#include <cstdio>

namespace marrick {

bool Win32ServiceManager::Connect() {
  // Asks only for the right to create services; Reset replaces any handle kept from an earlier
  // call.
  manager_.Reset(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
  return manager_.IsValid();
}

bool Win32ServiceManager::OpenExisting() {
  service_.Reset(::OpenServiceA(manager_.Get(), kServiceName, SERVICE_ALL_ACCESS));
  return service_.IsValid();
}

bool Win32ServiceManager::Create(const std::string& binaryPath) {
  service_.Reset(::CreateServiceA(manager_.Get(), kServiceName, kServiceName, SERVICE_ALL_ACCESS,
                                SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS, SERVICE_AUTO_START,
                                SERVICE_ERROR_NORMAL, binaryPath.c_str(), nullptr, nullptr, nullptr, nullptr,
                                nullptr));
  return service_.IsValid();
}

void Win32ServiceManager::Start() { ::StartServiceA(service_.Get(), 0, nullptr); }

bool Win32ServiceManager::QueryStatus() {
  // The status values themselves are discarded; only whether the query succeeded is reported.
  SERVICE_STATUS_PROCESS status;
  DWORD needed = 0;
  return QueryServiceStatusEx(service_.Get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                             sizeof status, &needed) != FALSE;
}

uint32_t Win32ServiceManager::SendStop() {
  SERVICE_STATUS status = {};
  // Preset to running, so a failed request other than "not active" returns whatever this field
  // then holds, starting from running, and the stop loop asks again.
  status.dwCurrentState = SERVICE_RUNNING;
  if (!ControlService(service_.Get(), SERVICE_CONTROL_STOP, &status) &&
      GetLastError() == ERROR_SERVICE_NOT_ACTIVE) {
    return SERVICE_STOPPED;
  }
  return status.dwCurrentState;
}

bool Win32ServiceManager::Remove() { return ::DeleteService(service_.Get()) != FALSE; }

// The messages' line feeds go out as they are, with no CR added.
Win32Environment::Win32Environment() { _setmode(_fileno(stdout), _O_BINARY); }

std::string Win32Environment::ModuleDirectory() {
  char path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A length of MAX_PATH or more, which may mean a cut-off name, yields an empty string instead of
  // a partial path; a name with no backslash also gives an empty folder.
  std::string module(path, length < MAX_PATH ? length : 0);
  size_t slash = module.find_last_of('\\');
  return slash == std::string::npos ? std::string() : module.substr(0, slash + 1);
}

bool Win32Environment::FileExists(const std::string& path) { return PathFileExistsA(path.c_str()) != FALSE; }

void Win32Environment::Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }

void Win32Environment::Print(const char* text) {
  // Flushing after each message makes it appear as soon as it is printed.
  std::fputs(text, stdout);
  std::fflush(stdout);
}

}  // namespace marrick
