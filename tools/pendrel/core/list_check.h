// Checking a signed list before it is published: the signature as the
// update service verifies it, the entries as the service reads them, and
// optionally each entry's "Size" and "SHA256" against the release folder.
#pragma once

#include <string>
#include <vector>

#include "tools/pendrel/core/list_builder.h"

namespace pendrel {

struct ListCheck {
  bool signatureValid = false;
  bool parses = false;
  std::string version;            // the root's "Version", empty when absent
  std::vector<ListFile> entries;  // as the service counts and reads them
  std::vector<std::string> problems;  // one line each; empty when all is well
};

// `signedBytes` against a PKCS#1 public key in PEM text.
ListCheck CheckSignedList(const std::string& signedBytes, const std::string& publicKeyPem);

// Adds a problem for every entry whose file below `folder` is missing or
// differs from its "Size" or "SHA256".
void CheckEntriesAgainstFolder(const std::string& folder, ListCheck* check);

}  // namespace pendrel
