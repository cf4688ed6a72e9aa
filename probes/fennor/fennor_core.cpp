/*
 * Picks Fennor tokens out of interface paths and reports them as count text. A path is a token
 * when its bounded, upper-cased copy with backslashes turned to "#" holds a fixed mark. The table
 * keeps at most kFennorMaxTokens of them, and Answer counts those by product into its result
 * buffer.
 */
#include "probes/fennor/fennor_core.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "probes/common/result_text.h"

namespace zel::probes {

namespace {

// The mark stops one digit short of a full product mark, so any third product digit passes the
// filter; only kProducts decide what is counted.
constexpr char kTokenMark[] = "USBSTOR#CDROM&VEN_XLJ&PROD_SURF80";

struct ProductEntry {
  const char* mark;
  int code;
};
constexpr ProductEntry kProducts[] = {{"VEN_XLJ&PROD_SURF800", 82}, {"VEN_XLJ&PROD_SURF801", 83}};

std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string FennorFilterCopy(const std::string& path) {
  std::string copy = UpperCase(path.substr(0, kFennorPathLimit));
  for (char& c : copy) {
    if (c == '\\') c = '#';
  }
  return copy;
}

bool IsFennorToken(const std::string& path) { return FennorFilterCopy(path).find(kTokenMark) != std::string::npos; }

void FennorTokenTable::Offer(const std::string& path) {
  if (IsFennorToken(path) && paths_.size() < kFennorMaxTokens) paths_.push_back(path.substr(0, kFennorPathLimit));
}

std::string FennorCountText(const std::vector<std::string>& paths) {
  std::vector<TypeCount> counts;
  for (const ProductEntry& product : kProducts) counts.push_back({product.code, 0});
  for (const std::string& path : paths) {
    std::string upper = UpperCase(path);
    for (size_t i = 0; i < counts.size(); ++i) {
      if (upper.find(kProducts[i].mark) != std::string::npos) ++counts[i].count;
    }
  }
  return FormatCountText(counts);
}

FennorAnswer FennorProbe::Answer(const std::optional<std::vector<std::string>>& interfacePaths) {
  constexpr uint32_t kInvalidFunction = 1;  // ERROR_INVALID_FUNCTION
  // Cleared before any branch, so a pointer from an earlier call reads empty after any later call.
  std::memset(result_, 0, sizeof result_);
  if (!interfacePaths) return {nullptr, kInvalidFunction};
  FennorTokenTable table;
  for (const std::string& path : *interfacePaths) table.Offer(path);
  if (table.Paths().empty()) return {emptyText_, 0};
  std::string text = FennorCountText(table.Paths());
  // At most 127 characters are copied, so the zeroed last byte stays the terminator.
  std::memcpy(result_, text.data(), std::min(text.size(), sizeof result_ - 1));
  return {result_, 0};
}

}  // namespace zel::probes
