#include "tools/pendrel/core/tests/scratch_folder.h"

#include <random>
#include <system_error>

#include "tools/pendrel/core/file_bytes.h"

namespace pendrel_testing {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
  std::random_device random;
  path_ = fs::temp_directory_path() / ("pendrel-test-" + std::to_string(random()) + std::to_string(random()));
  fs::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string ScratchFolder::operator/(const std::string& relative) const { return (path_ / relative).u8string(); }

void ScratchFolder::Write(const std::string& relative, const std::string& bytes) const {
  const fs::path file = path_ / fs::u8path(relative);
  fs::create_directories(file.parent_path());
  pendrel::WriteFileBytes(file, bytes);
}

std::string ScratchFolder::Read(const std::string& relative) const {
  std::string bytes;
  pendrel::ReadFileBytes(path_ / fs::u8path(relative), &bytes);
  return bytes;
}

}  // namespace pendrel_testing
