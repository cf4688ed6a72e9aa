// Running Lua chunks in the real host, lua.exe, with the modules beside it,
// and registry fixtures that the tests write into the prefix and take back.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace lua_host {

// bin\lua-test\: the local-echo build of ivrel and the test-only modules.
std::string TestModuleFolder();

struct LuaRun {
  bool finished = false;
  DWORD exitCode = 0;
  std::string output;  // without the final line break
};

// Runs the chunk as a script file; modules are looked up in firstModuleFolder
// (when given) before the host's own folder.
LuaRun RunLua(const std::string& chunk, const std::string& firstModuleFolder = "");

// The lines of a text, without their line breaks.
std::vector<std::string> Lines(const std::string& text);

// Registry changes that are undone, in reverse order, when the fixture ends:
// keys it created are deleted with their trees, values it replaced restored.
class RegistryFixture {
 public:
  RegistryFixture() = default;
  ~RegistryFixture();
  RegistryFixture(const RegistryFixture&) = delete;
  RegistryFixture& operator=(const RegistryFixture&) = delete;

  void CreateKey(HKEY root, const std::string& path);
  void SetText(HKEY root, const std::string& path, const std::string& name, const std::string& value);
  void SetDword(HKEY root, const std::string& path, const std::string& name, DWORD value);
  void DeleteValue(HKEY root, const std::string& path, const std::string& name);

  // Makes Wine report the given Windows (e.g. "winxp", "vista") to lua.exe;
  // "" keeps the prefix's own (Windows 7).
  void ReportWindows(const std::string& wineVersion);

 private:
  void RememberKey(HKEY root, const std::string& path);
  void RememberValue(HKEY root, const std::string& path, const std::string& name);

  std::vector<std::function<void()>> undo_;
};

}  // namespace lua_host
