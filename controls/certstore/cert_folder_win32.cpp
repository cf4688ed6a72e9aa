#include "controls/certstore/cert_folder_win32.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "controls/certstore/cert_event_settings.h"
#include "controls/certstore/certificate_file.h"
#include "controls/certstore/page_callback_win32.h"
#include "controls/certstore/store_rules.h"

namespace zel::certstore {
namespace {

// A new file may still be being written when its creation is reported.
constexpr int kReadAttempts = 10;
constexpr DWORD kReadPauseMs = 50;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return false;
  const long size = std::ftell(file.get());
  if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return false;
  bytes.resize(static_cast<size_t>(size));
  return size == 0 || std::fread(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
}

// After an issuer search only certificates of that issuer raise calls.
bool PassesIssuerFilter(PCCERT_CONTEXT certificate) {
  const CertEventSettings& settings = ProcessCertEventSettings();
  if (settings.lastFindType != kFindIssuerString) return true;
  return CertificateIssuerMatches(certificate, settings.issuerCommonName);
}

}  // namespace

std::string CertificateFolderPath() {
  char appData[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableA("APPDATA", appData, MAX_PATH);
  const std::string base = length > 0 && length < MAX_PATH ? std::string(appData, length) : std::string();
  return base + "\\Microsoft\\SystemCertificates\\My\\Certificates\\";
}

UniqueCertContext ReadCertificateFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) return UniqueCertContext();
  const std::optional<ByteRange> element = FindCertificateElement(bytes);
  if (!element) return UniqueCertContext();
  return UniqueCertContext(CertCreateCertificateContext(kCertEncoding, bytes.data() + element->offset,
                                                        static_cast<DWORD>(element->length)));
}

void CDirectoryChangeHandler_MapCerts::ScanCertificateFolder() {
  const std::string folder = Directory();
  if (folder.empty() || !certificates_.empty()) return;
  WIN32_FIND_DATAA entry;
  UniqueFindHandle search(FindFirstFileA((folder + "*.*").c_str(), &entry));
  if (!search) return;
  do {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    UniqueCertContext certificate = ReadCertificateFile(folder + entry.cFileName);
    if (certificate) certificates_.emplace(entry.cFileName, std::move(certificate));
  } while (FindNextFileA(search.Get(), &entry));
}

void CDirectoryChangeHandler_MapCerts::FileAdded(const std::string& name, const std::string& path) {
  if (retired_) return;
  UniqueCertContext certificate = ReadCertificateFile(path);
  for (int attempt = 1; !certificate && attempt < kReadAttempts; ++attempt) {
    Sleep(kReadPauseMs);
    certificate = ReadCertificateFile(path);
  }
  if (!certificate) return;
  const bool raise = PassesIssuerFilter(certificate.Get());
  // A name already known keeps its entry; the new certificate only decides
  // about the call.
  if (!certificates_.count(name)) {
    certificates_.emplace(name, UniqueCertContext(CertDuplicateCertificateContext(certificate.Get())));
  }
  if (raise) InvokePageCallback(ProcessCertEventSettings().registrationCallback);
}

void CDirectoryChangeHandler_MapCerts::FileRemoved(const std::string& name, const std::string&) {
  if (retired_) return;
  UniqueCertContext certificate;
  auto known = certificates_.find(name);
  if (known != certificates_.end()) {
    certificate = std::move(known->second);
    certificates_.erase(known);
  }
  const CertEventSettings& settings = ProcessCertEventSettings();
  const bool raise = settings.lastFindType == kFindIssuerString
                         ? CertificateIssuerMatches(certificate.Get(), settings.issuerCommonName)
                         : true;
  if (raise) InvokePageCallback(settings.unregistrationCallback);
}

void CDirectoryChangeHandler_MapCerts::Retire() {
  certificates_.clear();
  retired_ = true;
}

}  // namespace zel::certstore
