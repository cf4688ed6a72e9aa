/*
 * Carries out the tool's commands, chosen by the first argument. Index 0 is the command, so each
 * handler's operands start at a[1]. Each handler checks its argument count, reads its files, calls
 * the list, check and signing code, and writes its output. It reports on `out` or `err` and
 * returns one of the ExitCode values. Sign runs the full check on its own result before it writes
 * anything, and Keygen checks both paths before it makes a key.
 */
#include "tools/pendrel/core/pendrel_commands.h"

#include <filesystem>
#include <system_error>

#include "tools/pendrel/core/file_bytes.h"
#include "tools/pendrel/core/list_builder.h"
#include "tools/pendrel/core/list_check.h"
#include "tools/pendrel/core/list_signing.h"

namespace pendrel {

// Printed for help on `out`, and on `err` after any wrong usage.
const char kUsage[] =
    "Usage:\n"
    "  Pendrel build <folder> <list.xml> [--version <a.b.c.d>]\n"
    "      an unsigned list of every file below <folder> (Digest.xml and\n"
    "      Digest_n.xml left out) with Path, FileName, Digest, Size, SHA256\n"
    "  Pendrel sign <private.pem> <list.xml> <signed.xml>\n"
    "      signs the list with a 1024-bit PKCS#1 RSA private key\n"
    "  Pendrel verify <public.pem> <signed.xml> [<folder>]\n"
    "      checks the signature and entries as the update service does and,\n"
    "      with a folder, each entry's Size and SHA256 against its file\n"
    "  Pendrel keygen <private.pem> <public.pem>\n"
    "      makes a new 1024-bit key pair; never overwrites a file\n"
    "Exit codes: 0 done, 1 list rejected, 2 wrong usage, 3 file or key error.\n";

namespace {

namespace fs = std::filesystem;

using Arguments = std::vector<std::string>;

// Returns 3 so that callers can write `return Failed(...)`.
int Failed(std::ostream& err, const std::string& message) {
  err << "error: " << message << "\n";
  return kExitFailed;
}

// Paths are taken as UTF-8.
bool Read(const std::string& path, std::string* bytes, std::ostream& err) {
  if (ReadFileBytes(fs::u8path(path), bytes)) return true;
  err << "error: cannot read " << path << "\n";
  return false;
}

int Build(const Arguments& a, std::ostream& out, std::ostream& err) {
  std::string version;
  if (a.size() == 5 && a[3] == "--version") {
    version = a[4];
    if (!IsListVersion(version)) {
      err << "error: the version must be four dot-separated numbers, e.g. 1.0.10.2: " << version << "\n";
      return kExitUsage;
    }
  } else if (a.size() != 3) {
    err << kUsage;
    return kExitUsage;
  }
  std::vector<ListFile> files;
  std::string error;
  // The list files are left out of the top folder only.
  if (!ListFolder(a[1], kListFileNames, &files, &error)) return Failed(err, error);
  if (!WriteFileBytes(fs::u8path(a[2]), ListXml(files, version))) return Failed(err, "cannot write " + a[2]);
  out << "listed " << files.size() << " files of " << a[1] << " in " << a[2] << "\n";
  return kExitDone;
}

void Report(const ListCheck& check, std::ostream& err) {
  for (const std::string& problem : check.problems) err << "rejected: " << problem << "\n";
}

// The public key derived here confirms that the key file holds a key and is reused to check the
// signed result. The two list faults exit with 1, while key or RSA failures exit with 3.
int Sign(const Arguments& a, std::ostream& out, std::ostream& err) {
  if (a.size() != 4) {
    err << kUsage;
    return kExitUsage;
  }
  std::string key, list, publicKey, signedList;
  if (!Read(a[1], &key, err) || !Read(a[2], &list, err)) return kExitFailed;
  if (!PublicKeyOf(key, &publicKey)) return Failed(err, "no RSA private key in " + a[1]);
  const SignResult result = SignListBytes(list, key, &signedList);
  if (result == SignResult::kAlreadySigned || result == SignResult::kNoClosingTag) {
    err << "rejected: " << SignResultText(result) << "\n";
    return kExitRejected;
  }
  if (result != SignResult::kSigned) return Failed(err, SignResultText(result));
  // Nothing is written that the service would refuse.
  const ListCheck check = CheckSignedList(signedList, publicKey);
  // Any problem, such as a refused path or a malformed Size, stops here, so the output file is
  // never created or changed.
  if (!check.problems.empty()) {
    Report(check, err);
    return kExitRejected;
  }
  if (!WriteFileBytes(fs::u8path(a[3]), signedList)) return Failed(err, "cannot write " + a[3]);
  out << "signed " << check.entries.size() << " entries into " << a[3] << "\n";
  return kExitDone;
}

// Takes an optional fourth argument, the folder. Files are compared only when the list parsed. The
// summary always goes to `out`, problems go to `err`, and any problem makes the exit code 1.
int Verify(const Arguments& a, std::ostream& out, std::ostream& err) {
  if (a.size() != 3 && a.size() != 4) {
    err << kUsage;
    return kExitUsage;
  }
  std::string key, list;
  if (!Read(a[1], &key, err) || !Read(a[2], &list, err)) return kExitFailed;
  ListCheck check = CheckSignedList(list, key);
  if (a.size() == 4 && check.parses) CheckEntriesAgainstFolder(a[3], &check);
  out << "signature: " << (check.signatureValid ? "valid" : "INVALID") << "\n";
  out << "Version: " << (check.version.empty() ? "(none)" : check.version) << "\n";
  out << "entries: " << check.entries.size() << "\n";
  Report(check, err);
  return check.problems.empty() ? kExitDone : kExitRejected;
}

// Both paths are checked before a key is made. A path whose existence cannot be determined is
// refused like an existing one.
int Keygen(const Arguments& a, std::ostream& out, std::ostream& err) {
  if (a.size() != 3) {
    err << kUsage;
    return kExitUsage;
  }
  for (size_t i = 1; i < 3; ++i) {
    std::error_code failure;
    if (fs::exists(fs::u8path(a[i]), failure) || failure) return Failed(err, "will not overwrite " + a[i]);
  }
  std::string privateKey, publicKey;
  if (!GenerateListKeyPair(&privateKey, &publicKey)) return Failed(err, "cannot make an RSA key pair");
  if (!WriteFileBytes(fs::u8path(a[1]), privateKey, true)) return Failed(err, "cannot write " + a[1]);
  if (!WriteFileBytes(fs::u8path(a[2]), publicKey)) return Failed(err, "cannot write " + a[2]);
  out << "wrote the private key to " << a[1] << " and the public key to " << a[2] << "\n";
  return kExitDone;
}

}  // namespace

// With no arguments only the usage text is printed, with no "unknown command" line, and the exit
// code is 2.
int RunCommand(const Arguments& arguments, std::ostream& out, std::ostream& err) {
  const std::string command = arguments.empty() ? "" : arguments[0];
  if (command == "build") return Build(arguments, out, err);
  if (command == "sign") return Sign(arguments, out, err);
  if (command == "verify") return Verify(arguments, out, err);
  if (command == "keygen") return Keygen(arguments, out, err);
  if (command == "help" || command == "--help" || command == "-h") {
    out << kUsage;
    return kExitDone;
  }
  if (!command.empty()) err << "error: unknown command " << command << "\n";
  err << kUsage;
  return kExitUsage;
}

}  // namespace pendrel
