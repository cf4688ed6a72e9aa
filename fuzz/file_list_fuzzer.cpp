// A downloaded file list as the update run takes it: the signature check
// with the compiled-in key, then (only for a list that passed) the loader,
// its entries and the comparison against an installed list. The first byte
// decides whether the rest is signed first with the tests' key (the key
// this tree compiles in), so that the loader is reached through the real
// gate; otherwise the bytes meet the check as they are.
#include <string>

#include "service/file_list_index.h"
#include "service/list_signature.h"
#include "service/xml_list.h"
#include "testing/list_signer/list_signer.h"

namespace {

void CompareAsTheUpdateRunDoes(const std::string& listBytes) {
  ostrel::CXmlList downloaded;
  downloaded.Parse(listBytes);
  ostrel::CXmlList installedList;
  installedList.Parse(listBytes);
  const ostrel::FileListIndex installed(installedList);
  for (const ostrel::ListEntry& entry : ostrel::ReadListEntries(downloaded)) {
    installed.IsFileChanged(entry.path, entry.fileName, entry.digest);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string list(data + 1, data + size);
  if ((data[0] & 1) != 0) {
    std::string signedList;
    if (!zel_list_signer::SignList(list, zel_list_signer::TestListPrivateKeyPem(), &signedList)) return 0;
    list.swap(signedList);
  }
  if (ostrel::VerifyListSignature(list, ostrel::ListVerificationKeyPem())) CompareAsTheUpdateRunDoes(list);
  return 0;
}
