// A fresh folder under the temporary directory for one test, removed with
// everything in it when the test ends.
#pragma once

#include <filesystem>
#include <string>

namespace pendrel_testing {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // A path below the folder, as text for the commands.
  std::string operator/(const std::string& relative) const;
  // Writes a file below the folder, making its parent folders.
  void Write(const std::string& relative, const std::string& bytes) const;
  std::string Read(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

}  // namespace pendrel_testing
