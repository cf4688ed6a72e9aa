/*
 * Reads and writes whole files as raw bytes, reporting success as a bool; the writer can restrict
 * the file to its owner before putting any bytes in it.
 */
#include "tools/pendrel/core/file_bytes.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace pendrel {

bool ReadFileBytes(const std::filesystem::path& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Reaching the end of the file is expected here; only badbit counts as a failed read.
  return !in.bad();
}

bool WriteFileBytes(const std::filesystem::path& path, const std::string& bytes, bool ownerOnly) {
  namespace fs = std::filesystem;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  if (ownerOnly) {
    std::error_code failure;
    // Rights are narrowed after the file is opened and emptied but before any bytes are written;
    // if that fails, nothing is written.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, failure);
    if (failure) return false;
  }
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // close flushes the buffer, so checking the stream afterwards also catches a failed flush.
  return static_cast<bool>(out);
}

}  // namespace pendrel
