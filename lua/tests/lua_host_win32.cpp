#include "lua/tests/lua_host_win32.h"

#include <fstream>
#include <sstream>

#include "common/win/unique_handle.h"
#include "testing/win32/process_runner.h"

namespace lua_host {
namespace {

std::string LuaLongString(const std::string& text) { return "[==[" + text + "]==]"; }

}  // namespace

std::string TestModuleFolder() { return zel_testing::ThisProgramDirectory() + "lua-test\\"; }

LuaRun RunLua(const std::string& chunk, const std::string& firstModuleFolder) {
  const std::string script = TestModuleFolder() + "chunk.lua";
  {
    std::ofstream file(script, std::ios::binary | std::ios::trunc);
    if (!firstModuleFolder.empty()) {
      file << "package.cpath = " << LuaLongString(firstModuleFolder + "?.dll;") << " .. package.cpath\n";
    }
    file << chunk << "\n";
  }
  const std::string host = zel_testing::ThisProgramDirectory() + "lua.exe";
  zel_testing::ProcessResult result =
      zel_testing::RunProcess(zel_testing::Quoted(host) + " " + zel_testing::Quoted(script), 60000);
  LuaRun run;
  run.finished = result.finished;
  run.exitCode = result.exitCode;
  run.output = result.output;
  while (!run.output.empty() && (run.output.back() == '\n' || run.output.back() == '\r')) run.output.pop_back();
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

RegistryFixture::~RegistryFixture() {
  for (auto undo = undo_.rbegin(); undo != undo_.rend(); ++undo) (*undo)();
}

void RegistryFixture::RememberKey(HKEY root, const std::string& path) {
  std::size_t end = 0;
  while (end != std::string::npos) {
    end = path.find('\\', end + 1);
    const std::string prefix = path.substr(0, end);
    zel::UniqueRegKey key;
    if (RegOpenKeyExA(root, prefix.c_str(), 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) {
      undo_.push_back([root, prefix] { RegDeleteTreeA(root, prefix.c_str()); RegDeleteKeyA(root, prefix.c_str()); });
      return;
    }
  }
}

void RegistryFixture::RememberValue(HKEY root, const std::string& path, const std::string& name) {
  zel::UniqueRegKey key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) {
    RememberKey(root, path);
    return;
  }
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
    undo_.push_back([root, path, name] { RegDeleteKeyValueA(root, path.c_str(), name.c_str()); });
    return;
  }
  std::string data(size, '\0');
  RegQueryValueExA(key.Get(), name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&data[0]), &size);
  undo_.push_back([root, path, name, type, data] {
    RegSetKeyValueA(root, path.c_str(), name.c_str(), type, data.data(), static_cast<DWORD>(data.size()));
  });
}

void RegistryFixture::CreateKey(HKEY root, const std::string& path) {
  RememberKey(root, path);
  zel::UniqueRegKey key;
  RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.Receive(), nullptr);
}

void RegistryFixture::SetText(HKEY root, const std::string& path, const std::string& name, const std::string& value) {
  RememberValue(root, path, name);
  RegSetKeyValueA(root, path.c_str(), name.c_str(), REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

void RegistryFixture::SetDword(HKEY root, const std::string& path, const std::string& name, DWORD value) {
  RememberValue(root, path, name);
  RegSetKeyValueA(root, path.c_str(), name.c_str(), REG_DWORD, &value, sizeof value);
}

void RegistryFixture::DeleteValue(HKEY root, const std::string& path, const std::string& name) {
  RememberValue(root, path, name);
  RegDeleteKeyValueA(root, path.c_str(), name.c_str());
}

void RegistryFixture::ReportWindows(const std::string& wineVersion) {
  if (wineVersion.empty()) return;
  SetText(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\lua.exe", "Version", wineVersion);
}

}  // namespace lua_host
