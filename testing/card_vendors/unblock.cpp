// The PIN unblock function of GPKPin.dll, UnblkPIN.dll and a provider
// library: records its arguments and answers RESULT. Each library's .def
// gives it its export name.
#include <string>

#include "testing/card_vendors/standin_answers.h"

extern "C" int UnblockPin(char* unlockPin, char* newPin) {
  card_vendors::RecordCall(std::string("Unblock(") + unlockPin + "," + newPin + ")");
  return card_vendors::NumberAnswer("RESULT", 0);
}
