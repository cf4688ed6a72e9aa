/*
 * Shared helpers for the tests. They locate the module and the test certificates next to the test
 * program and read files whole. Registration and registry reads go through the shared COM test
 * support. The test user's certificate stores are filled through CryptoAPI, and the roaming "My"
 * certificate folder is emptied and given serialized certificate files. PumpMessagesFor dispatches
 * messages for a fixed time, which PumpUntil relies on.
 */
#include "controls/certstore/tests/pellum_test_support.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "common/win/unique_handle.h"
#include "testing/com_test_support/com_test_support.h"
#include "testing/win32/process_runner.h"

namespace pellum_testing {

using zel_testing::ThisProgramDirectory;

std::string PellumPath() { return ThisProgramDirectory() + "test_sites\\Pellum.ocx"; }

std::string TestCertificatePath(const std::string& name) { return ThisProgramDirectory() + "testcerts\\" + name; }

std::vector<BYTE> ReadBinaryFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // Reads the whole file. A missing file gives an empty vector, because the stream fails at once.
  return std::vector<BYTE>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string ReadTextFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  // Copies the whole file through rdbuf. Binary mode keeps line endings exactly as stored.
  text << file.rdbuf();
  return text.str();
}

bool Regsvr32(bool unregister) { return zel_com_testing::Regsvr32(PellumPath(), unregister); }

bool KeyExists(const std::string& path) { return zel_com_testing::ClassesRootKeyExists(path); }

std::string ValueOf(const std::string& path, const std::string& name) {
  return zel_com_testing::ClassesRootValue(path, name, "<missing>");
}

// Through the registry part of the system store: deleting through the
// whole system store does not reach it under Wine.
void EmptyUserStore(const wchar_t* storeName) {
  zel::UniqueCertStore store(
      CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, storeName));
  if (!store) return;
  PCCERT_CONTEXT existing = nullptr;
  // Enumeration restarts from nullptr on every pass, because deleting consumes the returned
  // context. A certificate that cannot be deleted would come back first each time, so the break
  // ends the loop.
  while ((existing = CertEnumCertificatesInStore(store.Get(), nullptr)) != nullptr) {
    if (!CertDeleteCertificateFromStore(existing)) break;
  }
}

void FillUserStore(const wchar_t* storeName, const std::vector<StoreCertificate>& certificates) {
  // Emptied first, so the store ends up holding only the listed certificates. Any certificate that
  // fails to add is skipped, so the store can hold fewer than listed.
  EmptyUserStore(storeName);
  zel::UniqueCertStore store(
      CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, storeName));
  if (!store) return;
  for (const StoreCertificate& certificate : certificates) {
    const std::vector<BYTE> der = ReadBinaryFile(TestCertificatePath(certificate.file));
    PCCERT_CONTEXT added = nullptr;
    if (!CertAddEncodedCertificateToStore(store.Get(), X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()),
                                          CERT_STORE_ADD_REPLACE_EXISTING, &added)) {
      continue;
    }
    if (certificate.providerName) {
      CRYPT_KEY_PROV_INFO info = {};
      // Every provider entry gets the same fixed container, type and key spec. Only the provider
      // name comes from the list.
      info.pwszContainerName = const_cast<wchar_t*>(L"test-container");
      info.pwszProvName = const_cast<wchar_t*>(certificate.providerName);
      info.dwProvType = PROV_RSA_FULL;
      info.dwKeySpec = AT_KEYEXCHANGE;
      CertSetCertificateContextProperty(added, CERT_KEY_PROV_INFO_PROP_ID, 0, &info);
    }
    // The context returned by the add is released here, once its property has been set.
    CertFreeCertificateContext(added);
  }
}

std::string PrepareCertificateFolder() {
  char appData[MAX_PATH] = {};
  GetEnvironmentVariableA("APPDATA", appData, MAX_PATH);
  std::string path = appData;
  // One level at a time, since CreateDirectoryA makes no missing parents. The errors returned for
  // levels that already exist are ignored.
  for (const char* part : {"\\Microsoft", "\\SystemCertificates", "\\My", "\\Certificates"}) {
    path += part;
    CreateDirectoryA(path.c_str(), nullptr);
  }
  path += "\\";
  WIN32_FIND_DATAA entry;
  zel::UniqueFindHandle search(FindFirstFileA((path + "*.*").c_str(), &entry));
  if (search) {
    do {
      // Only files are deleted. Subdirectories, "." and ".." are skipped by their attribute.
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((path + entry.cFileName).c_str());
    } while (FindNextFileA(search.Get(), &entry));
  }
  return path;
}

void WriteCertificateFile(const std::string& path, const std::vector<BYTE>& der) {
  std::vector<BYTE> file;
  // Writes low byte first, so 0x01020304 becomes 04 03 02 01.
  auto put = [&file](DWORD value) {
    for (int shift = 0; shift < 32; shift += 8) file.push_back(static_cast<BYTE>(value >> shift));
  };
  // A key-provider-like element first, as real files have other
  // properties before the certificate.
  put(3);
  // Each element is three words followed by its data. The third word equals the byte count that
  // follows: 4 for the single word 0x01020304, and der.size() for the certificate bytes.
  put(1);
  put(4);
  put(0x01020304);
  put(32);
  put(1);
  put(static_cast<DWORD>(der.size()));
  file.insert(file.end(), der.begin(), der.end());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
}

void PumpMessagesFor(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  do {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    // Waits up to 10 ms or until input arrives, so an idle loop does not spin. The do-while makes
    // at least one pass even for 0 ms. Unsigned subtraction keeps the elapsed time right across a
    // tick-count wraparound.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  } while (GetTickCount() - start < milliseconds);
}

}  // namespace pellum_testing
