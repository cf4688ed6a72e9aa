// The answers a stand-in library gives and the calls it records, through
// environment variables named after the library's own file name, so one
// test process (and the script processes it starts) can set each copy's
// answers: "<STEM>_<NAME>", the stem in upper case.
#pragma once

#include <windows.h>

#include <string>

namespace card_vendors {

std::string Answer(const char* name, const std::string& fallback);
int NumberAnswer(const char* name, int fallback);
// Appends "<call>;" to "<STEM>_CALLS", and to the file "<STEM>_CALL_LOG"
// names when that is set.
void RecordCall(const std::string& call);

}  // namespace card_vendors
