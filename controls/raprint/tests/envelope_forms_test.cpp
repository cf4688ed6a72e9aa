/*
 * Checks the text layouts the envelope builders produce byte for byte, the CRLF conversion used
 * for the line printer, and the eight-digit random PIN text. S and L build runs of spaces and
 * newlines, so each expected layout reads as column and line counts. Names of 61 bytes and longer
 * are checked to get no padding before the next label.
 */
#include "controls/raprint/envelope_forms.h"

#include <gtest/gtest.h>

#include <string>

#include "controls/raprint/gbk_texts.h"
#include "controls/raprint/ra_control.h"

namespace {

using namespace zel::raprint;

std::string S(size_t count) { return std::string(count, ' '); }
std::string L(size_t count) { return std::string(count, '\n'); }

TEST(EnvelopeForms, VozeLaysOutTheFieldsByteForByte) {
  EXPECT_EQ(MakeVozeEnvelope("2009-06-29", "R123", "A456", "C789"),
            L(4) + S(79) + "2009-06-29" + L(4) + S(42) + "R123" + L(2) + S(42) + "A456" + L(5) + S(26) + "C789" +
                L(7));
}

TEST(EnvelopeForms, Vevi2PadsATenByteNameSoTheLabelStartsInColumn64) {
  const std::string caName = std::string(kTitleError) + kTitleWarning + kTitleError;  // 12 bytes
  const std::string text = MakeVevi2NumEnvelope({"REF1", "AUTH2", "Zhang San", "IC42", "0123456789", "2009/06/29"});
  EXPECT_EQ(text, L(2) + S(64) + "2009/06/29" + L(6) + S(2) + "IC42" + L(3) + S(2) + "0123456789" + S(51) +
                      kLabelReference + "REF1" + L(1) + S(62) + kLabelAuthorization + "AUTH2" + L(2) + S(2) +
                      "Zhang San" + L(8));
  const size_t lineStart = text.rfind('\n', text.find(kLabelReference)) + 1;
  // The label must start in column 64 counted from 1: lineStart is the byte after the preceding
  // newline, and the offset from it plus one gives the column.
  EXPECT_EQ(text.find(kLabelReference) - lineStart + 1, 64u);
  // Double-byte names count two columns a character.
  const std::string wide = MakeVevi2NumEnvelope({"R", "A", "E", "I", caName, "D"});
  // The 12-byte name is followed by 61 − 12 = 49 spaces, the same rule that puts 51 = 61 − 10
  // spaces after "0123456789".
  EXPECT_NE(wide.find(caName + S(61 - 12) + kLabelReference), std::string::npos);
}

class LongNames : public ::testing::TestWithParam<size_t> {};

// At 61 bytes and beyond the padding is zero, so the label or the DOC text follows the name
// directly.
TEST_P(LongNames, GetNoPaddingInFormsTwoAndThree) {
  const std::string name(GetParam(), 'N');
  EXPECT_NE(MakeVevi2NumEnvelope({"R", "A", "E", "I", name, "D"}).find(name + kLabelReference + "R"),
            std::string::npos);
  EXPECT_NE(MakeIcbcIcEnvelope({"I", name, "E", "D", "DOC"}, "0012ABCD").find(name + "DOC new PIN:"),
            std::string::npos);
}

// 61 is where the padding reaches zero; 62 and 80 go past it.
INSTANTIATE_TEST_SUITE_P(AtAndPast61, LongNames, ::testing::Values(61, 62, 80));

TEST(EnvelopeForms, IcbcCarriesTheDocValueAndThePinLine) {
  EXPECT_EQ(MakeIcbcIcEnvelope({"IC9", "Group", "Li Si", "2009-06-29", "DOC7"}, "0012ABCD"),
            L(2) + S(64) + "2009-06-29" + L(6) + S(2) + "IC9" + L(3) + S(2) + "Group" + S(56) + "DOC7 new PIN:" +
                L(1) + S(62) + "0012ABCD" + L(2) + S(2) + "Li Si" + L(8));
}

TEST(EnvelopeForms, LinePrinterBytesEndLinesWithCrLf) {
  EXPECT_EQ(WithCrLf("\n\nab\nc\n"), "\r\n\r\nab\r\nc\r\n");
  EXPECT_EQ(WithCrLf("no break"), "no break");
}

// Zero keeps its leading zeros, and 0xFEDCBA98 shows that the top bit is printed as a plain hex
// digit.
TEST(RandomPin, IsTheGuidFirstFieldInEightUpperCaseHexDigits) {
  EXPECT_EQ(FormatRandomPin(0x0012ABCD), "0012ABCD");
  EXPECT_EQ(FormatRandomPin(0), "00000000");
  EXPECT_EQ(FormatRandomPin(0xFEDCBA98), "FEDCBA98");
}

}  // namespace
