// Fennor tokens: USB mass-storage CD-ROM interfaces of vendor XLJ, products
// SURF800 (type 82) and SURF801 (type 83), recognised from their paths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zel::probes {

inline constexpr size_t kFennorResultSize = 128;
inline constexpr size_t kFennorMaxTokens = 12;
inline constexpr size_t kFennorPathLimit = 259;  // characters kept of a path

// The path, bounded to kFennorPathLimit characters, with every backslash
// made "#" and every letter upper-case.
std::string FennorFilterCopy(const std::string& path);

// Any SURF80x drive of vendor XLJ.
bool IsFennorToken(const std::string& path);

// Up to kFennorMaxTokens token paths, in enumeration order.
class FennorTokenTable {
 public:
  // Stores the path when it is a token and there is room.
  void Offer(const std::string& path);
  const std::vector<std::string>& Paths() const { return paths_; }

 private:
  std::vector<std::string> paths_;
};

// The count text of the stored paths; SURF80x other than 800 and 801 count nowhere.
std::string FennorCountText(const std::vector<std::string>& paths);

struct FennorAnswer {
  const char* text;    // null when the enumeration could not start
  uint32_t lastError;  // the thread's last-error value to leave behind
};

// The library's answers and the buffers they live in.
class FennorProbe {
 public:
  // `interfacePaths`: the CD-ROM interface paths read before the first
  // failing step, or nothing when the enumeration could not start. No
  // token stored gives a separate empty text; otherwise the result buffer.
  FennorAnswer Answer(const std::optional<std::vector<std::string>>& interfacePaths);

 private:
  char result_[kFennorResultSize] = {};
  char emptyText_[1] = {};
};

}  // namespace zel::probes
