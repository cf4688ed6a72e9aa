// Draxel tokens: USB devices 8829:8001, typed by the revision in their most
// specific hardware id (0120-013F type 72, 0140-014F type 73).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zel::probes {

inline constexpr size_t kDraxelResultSize = 128;

// 72, 73, or 0 when the hardware id is not a Draxel token's.
int DraxelTypeOf(const std::string& hardwareId);

// The count text of the devices with these (first) hardware ids.
std::string DraxelCountText(const std::vector<std::string>& hardwareIds);

// The library's answers and the buffers they live in.
class DraxelProbe {
 public:
  // `hardwareIds`: the first hardware id of each present USB device, or
  // nothing when the enumeration could not start (answered with a separate
  // empty text). Otherwise the result buffer, rebuilt from empty.
  const char* Answer(const std::optional<std::vector<std::string>>& hardwareIds);

 private:
  char result_[kDraxelResultSize] = {};
  char emptyText_[1] = {};
};

}  // namespace zel::probes
