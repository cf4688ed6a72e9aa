// The count text every probe answers with: "51,2:53,1" — one entry per
// non-zero count, in the order given, joined by ":".
#pragma once

#include <string>
#include <vector>

namespace zel::probes {

struct TypeCount {
  int code;   // two-digit type code
  int count;
};

std::string FormatCountText(const std::vector<TypeCount>& counts);

}  // namespace zel::probes
