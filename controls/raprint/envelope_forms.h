// The three envelope and PIN-mailer layouts for the line printer: spaces
// set the columns, line feeds the rows, counted in bytes of the ANSI text.
#pragma once

#include <string>

namespace zel::raprint {

// Names shorter than this are padded with spaces so the label after them
// starts in a fixed column.
constexpr size_t kNameFieldWidth = 61;

// Form 1; `today` is the local date as "%Y-%m-%d".
std::string MakeVozeEnvelope(const std::string& today, const std::string& referenceNo, const std::string& auditNo,
                             const std::string& pfCustomId);

struct Vevi2Fields {
  std::string refer, auth, enName, icCardNo, caName, date;
};
std::string MakeVevi2NumEnvelope(const Vevi2Fields& fields);

struct IcbcFields {
  std::string icCardNo, groupName, enName, date, docValue;
};
std::string MakeIcbcIcEnvelope(const IcbcFields& fields, const std::string& randomPin);

// The bytes the line printer receives: every line feed as CR LF.
std::string WithCrLf(const std::string& text);

}  // namespace zel::raprint
