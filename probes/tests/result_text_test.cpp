/*
 * Checks that FormatCountText writes each entry with a non-zero count as type, comma and count,
 * joins them with colons in the given order, and gives an empty text when every count is zero.
 * Two-entry lists, as the hardware-id probes build them, format the same way.
 */
#include <gtest/gtest.h>

#include "probes/common/result_text.h"

namespace {

using zel::probes::FormatCountText;
using zel::probes::TypeCount;

struct CountCase {
  std::vector<TypeCount> counts;
  const char* text;
};

class CountText : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountText, JoinsNonZeroEntriesInOrder) { EXPECT_EQ(FormatCountText(GetParam().counts), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Cases, CountText,
                         ::testing::Values(CountCase{{{51, 1}, {52, 0}, {53, 0}}, "51,1"},
                                           CountCase{{{51, 2}, {52, 0}, {53, 1}}, "51,2:53,1"},
                                           CountCase{{{51, 0}, {52, 1}, {53, 0}}, "52,1"},
                                           CountCase{{{52, 1}, {53, 4}}, "52,1:53,4"},
                                           CountCase{{{72, 0}, {73, 0}}, ""},
                                           CountCase{{{82, 12}, {83, 0}}, "82,12"}));

}  // namespace
