// The GBK table against the system's own conversion from UTF-8.
#include "controls/raprint/gbk_texts.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace {

using namespace zel::raprint;

// iconv converts UTF-8 to GBK. A GBK character takes at most two bytes and a UTF-8 Chinese
// character three, so twice the input size plus four is enough room; the unused tail is cut off
// afterward.
std::string Gbk(const std::string& utf8) {
  iconv_t converter = iconv_open("GBK", "UTF-8");
  std::string in = utf8;
  std::string out(in.size() * 2 + 4, '\0');
  char* inPointer = &in[0];
  char* outPointer = &out[0];
  size_t inLeft = in.size(), outLeft = out.size();
  iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
  iconv_close(converter);
  out.resize(out.size() - outLeft);
  return out;
}

// bytes is the table's GBK constant, and utf8 is the same text in UTF-8.
struct TextCase {
  const char* bytes;
  const char* utf8;
};

class GbkTexts : public ::testing::TestWithParam<TextCase> {};

// The constant must match the system's conversion exactly, byte for byte.
TEST_P(GbkTexts, AreTheGbkFormOfTheText) { EXPECT_EQ(GetParam().bytes, Gbk(GetParam().utf8)); }

INSTANTIATE_TEST_SUITE_P(
    Table, GbkTexts,
    ::testing::Values(TextCase{kTitleError, "错误"}, TextCase{kTitleWarning, "警告"},
                      TextCase{kMsgSetAbortProcFailed, "SetAbortProc()失败, 无法打印！"},
                      TextCase{kMsgOpenPrinterFailed, "OpenPrinter()失败，无法打印!"},
                      TextCase{kMsgVendorLibraryFailed, "读取厂商动态库失败"},
                      TextCase{kMsgAddressError, "寻址错误："}, TextCase{kMsgGetMediaIdFailed, "获取介质ID失败！"},
                      TextCase{kMsgInitCardFailed, "IC卡初始化失败，错误号："},
                      TextCase{kMsgUserPinLength, "用户口令长度应该是8位！"},
                      TextCase{kLabelReference, "参考号："}, TextCase{kLabelAuthorization, "授权码："}));

}  // namespace
