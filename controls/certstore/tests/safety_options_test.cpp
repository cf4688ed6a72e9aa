/*
 * Tests SetSafetyOptions against a table of interface presence, mask and enabled bits. Each case
 * states the expected SafetyAnswer: the call succeeds, fails, or reports that there is no
 * interface.
 */
#include "controls/certstore/safety_options.h"

#include <gtest/gtest.h>

namespace {

using zel::certstore::SafetyAnswer;

struct SafetyCase {
  bool hasInterface;
  uint32_t mask;
  uint32_t enabled;
  SafetyAnswer answer;
};

class SetSafety : public ::testing::TestWithParam<SafetyCase> {};

TEST_P(SetSafety, AcceptsOnlyBothSafetyBitsAsEnabled) {
  const SafetyCase& c = GetParam();
  EXPECT_EQ(zel::certstore::SetSafetyOptions(c.hasInterface, c.mask, c.enabled), c.answer);
}

// The cases pass only when the mask stays within the low two bits and each masked bit is also
// enabled. Mask 1 with enabled 3 passes because the unmasked bit is ignored, while mask 2 with
// enabled 1 fails. A zero mask always passes, and a missing interface is reported before any bits
// are checked.
INSTANTIATE_TEST_SUITE_P(Cases, SetSafety,
                         ::testing::Values(SafetyCase{true, 3, 3, SafetyAnswer::kOk},
                                           SafetyCase{true, 3, 0, SafetyAnswer::kFail},
                                           SafetyCase{true, 4, 4, SafetyAnswer::kFail},
                                           SafetyCase{true, 0, 0, SafetyAnswer::kOk},
                                           SafetyCase{true, 1, 3, SafetyAnswer::kOk},
                                           SafetyCase{true, 2, 1, SafetyAnswer::kFail},
                                           SafetyCase{false, 3, 3, SafetyAnswer::kNoInterface}));

}  // namespace
