// The receiver of the personal certificate folder's changes: it keeps the
// certificate of every file it knows, so the certificate of a deleted file
// is still known, and calls the page functions the Store was given.
#pragma once

#include <map>
#include <string>

#include "controls/certstore/cert_context_win32.h"
#include "controls/certstore/directory_watcher_win32.h"

namespace zel::certstore {

// %APPDATA%\Microsoft\SystemCertificates\My\Certificates\ (an APPDATA that
// is missing or does not fit 260 bytes counts as empty).
std::string CertificateFolderPath();

// The certificate a serialized store element file holds, or none.
UniqueCertContext ReadCertificateFile(const std::string& path);

class CDirectoryChangeHandler_MapCerts : public CDirectoryChangeHandler {
 public:
  void FileAdded(const std::string& name, const std::string& path) override;
  void FileRemoved(const std::string& name, const std::string& path) override;
  using CDirectoryChangeHandler::FileAdded;
  using CDirectoryChangeHandler::FileRemoved;

  // Fills the map from the folder once; calls no page function.
  void ScanCertificateFolder();
  // Empties the map; from then on file callbacks do nothing, as the base's.
  void Retire();

 private:
  ~CDirectoryChangeHandler_MapCerts() override = default;

  std::map<std::string, UniqueCertContext> certificates_;
  bool retired_ = false;
};

}  // namespace zel::certstore
