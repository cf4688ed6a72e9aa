// Vendor exports for the rules tests: two vendors (0 and 1) whose answers
// each test sets, and the three unblock functions, recording their calls.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace raprint_testing {

struct VendorAnswers {
  std::string text;          // GetMediaID, CSPName, GetDeviceSN, GetCSPName
  int sizeQueryResult = 0;   // result of the null-buffer call
  int fillResult = 0;        // result of the call with the buffer
  int listNum = 0;
  int cardResult = 0;        // InitCard, ChangePIN
  int checkResult = 0;
  // Records.
  std::vector<std::string> calls;  // "export(arg,...)"; "(null)" for a null pointer
  bool checkBufferZeroed = false;
  int checkBufferSize = 0;
};

VendorAnswers& Vendor(int index);
// Every hard and soft export of the vendor.
std::map<std::string, void*> VendorExports(int index);

struct UnblockAnswers {
  int result = 0;
  std::vector<std::string> calls;
};
UnblockAnswers& Unblock();
void* UnblockFunction();

void ResetVendors();

}  // namespace raprint_testing
