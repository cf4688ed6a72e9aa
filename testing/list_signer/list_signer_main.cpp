// The list signer, the bank's side of the signed file lists.
//
//   list_signer build <folder> <out.xml>
//       writes an unsigned list of the files below <folder> (SHA-1 digests),
//       leaving out Digest.xml and Digest_n.xml
//   list_signer sign <private key.pem> <list.xml> <signed.xml>
//
// Exit code 0 on success, 1 otherwise.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "testing/list_signer/list_signer.h"

namespace {

bool ReadFile(const char* path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFile(const char* path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

int Build(const char* folder, const char* out) {
  const auto files = zel_list_signer::FilesOfFolder(folder, {"Digest.xml", "Digest_n.xml"});
  return WriteFile(out, zel_list_signer::ListXml(files)) ? 0 : 1;
}

int Sign(const char* keyPath, const char* listPath, const char* out) {
  std::string key, list, signedList;
  if (!ReadFile(keyPath, &key) || !ReadFile(listPath, &list)) {
    std::fprintf(stderr, "cannot read the key or the list\n");
    return 1;
  }
  if (!zel_list_signer::SignList(list, key, &signedList)) {
    std::fprintf(stderr, "cannot sign: no RSA private key or no closing tag\n");
    return 1;
  }
  return WriteFile(out, signedList) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "build") == 0) return Build(argv[2], argv[3]);
  if (argc == 5 && std::strcmp(argv[1], "sign") == 0) return Sign(argv[2], argv[3], argv[4]);
  std::fprintf(stderr, "usage: list_signer build <folder> <out.xml> | sign <key.pem> <list.xml> <signed.xml>\n");
  return 1;
}
