// Whole files in and out, binary, for the list commands.
#pragma once

#include <filesystem>
#include <string>

namespace pendrel {

bool ReadFileBytes(const std::filesystem::path& path, std::string* bytes);

// Writes `bytes` into a new file or over an existing one. `ownerOnly`
// takes the others' rights away before anything is written (a private key).
bool WriteFileBytes(const std::filesystem::path& path, const std::string& bytes, bool ownerOnly = false);

}  // namespace pendrel
