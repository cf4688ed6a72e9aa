// The list signature check as the update run makes it (VerifyXMLSignature
// on the downloaded file, with the compiled-in key) against its floor: the
// file read once with fread, OpenSSL's SHA-1 over it and one RSA public-key
// operation. The list is signed with the tests' key, the one this build
// compiles in.
//
//   list_signature_bench [entries]     (default 20000)
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "service/list_signature.h"
#include "testing/list_signer/list_signer.h"

namespace {

constexpr char kListFile[] = "list_signature_bench.xml";

std::string SignedList(int entries) {
  std::vector<zel_list_signer::ListFile> files;
  for (int i = 0; i < entries; ++i) {
    files.push_back({"folder" + std::to_string(i % 50), "file" + std::to_string(i) + ".dll",
                     "A" + std::to_string(i * 7919), std::to_string(i * 13), std::string(64, 'C')});
  }
  std::string signedList;
  zel_list_signer::SignList(zel_list_signer::ListXml(files), zel_list_signer::TestListPrivateKeyPem(), &signedList);
  return signedList;
}

// The floor: one read, one digest of the bytes around the block, one RSA operation.
bool RawVerify(const char* path, const std::string& pem) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  if (got != bytes.size()) return false;

  const size_t tail = bytes.size() - std::strlen("</DigestList>");
  const size_t block = tail - ostrel::kSignBlockSize;
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA_CTX sha;
  SHA1_Init(&sha);
  SHA1_Update(&sha, bytes.data(), block);
  SHA1_Update(&sha, bytes.data() + tail, bytes.size() - tail);
  SHA1_Final(digest, &sha);

  unsigned char signature[128];
  for (size_t i = 0; i < sizeof signature; ++i) {
    unsigned int value = 0;
    std::sscanf(reinterpret_cast<const char*>(&bytes[block + ostrel::kSignOpeningSize + 2 * i]), "%2x", &value);
    signature[i] = static_cast<unsigned char>(value);
  }
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  RSA* rsa = PEM_read_bio_RSAPublicKey(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (!rsa) return false;
  unsigned char recovered[128];
  const int length = RSA_public_decrypt(sizeof signature, signature, recovered, rsa, RSA_PKCS1_PADDING);
  RSA_free(rsa);
  return length == SHA_DIGEST_LENGTH && std::memcmp(recovered, digest, SHA_DIGEST_LENGTH) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int entries = argc > 1 ? std::atoi(argv[1]) : 20000;
  const std::string list = SignedList(entries);
  std::ofstream(kListFile, std::ios::binary).write(list.data(), static_cast<std::streamsize>(list.size()));
  const std::string pem = ostrel::ListVerificationKeyPem();
  bool ours = false;
  bool raw = false;
  const std::string name = "list signature check, " + std::to_string(list.size() >> 10) + " KiB";
  bench::CompareToFloor(
      name.c_str(), [&] { ours = ostrel::VerifyXMLSignature(kListFile); }, [&] { raw = RawVerify(kListFile, pem); });
  std::remove(kListFile);
  if (!ours || !raw) {
    std::printf("list signature: the check failed (ours %d, floor %d)\n", ours, raw);
    return 1;
  }
  return 0;
}
