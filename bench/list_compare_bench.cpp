// How the update run's list comparison grows with the list: a downloaded
// list and an installed list of N entries each (one in ten changed, one in
// twenty new), loaded once, compared entry by entry through the index. Its
// floor is one bare TinyXML parse of both lists.
//
//   list_compare_bench [small] [large]     (default 2000 20000)
//
// Prints the best of several runs for each size against its floor, and the
// growth factor; linear work gives about large / small.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "service/file_list_index.h"
#include "service/xml_list.h"
#include "testing/list_signer/list_signer.h"

namespace {

using zel_list_signer::ListFile;

std::string Lists(int entries, bool downloaded) {
  std::vector<ListFile> files;
  for (int i = 0; i < entries; ++i) {
    const bool isNew = i % 20 == 7;
    if (!downloaded && isNew) continue;
    const bool changed = i % 10 == 3;
    files.push_back(ListFile{"folder" + std::to_string(i % 50) + "\\sub" + std::to_string(i % 7),
                             "file" + std::to_string(i) + ".dll",
                             std::string(downloaded && changed ? "B" : "A") + std::to_string(i * 7919)});
  }
  return zel_list_signer::ListXml(files);
}

// Both lists parsed, the installed one indexed, every downloaded entry looked up.
int CompareOnce(const std::string& downloadedText, const std::string& installedText) {
  ostrel::CXmlList downloaded;
  ostrel::CXmlList installed;
  downloaded.Parse(downloadedText);
  installed.Parse(installedText);
  const ostrel::FileListIndex index(installed);
  int changed = 0;
  for (const ostrel::ListEntry& entry : ostrel::ReadListEntries(downloaded)) {
    changed += index.IsFileChanged(entry.path, entry.fileName, entry.digest);
  }
  return changed;
}

void ParseBoth(const std::string& downloadedText, const std::string& installedText) {
  TiXmlDocument downloaded;
  TiXmlDocument installed;
  downloaded.Parse(downloadedText.c_str(), nullptr, TIXML_ENCODING_UTF8);
  installed.Parse(installedText.c_str(), nullptr, TIXML_ENCODING_UTF8);
}

// The comparison's best time; false when it found the wrong number of changes.
bool Measure(int entries, double* seconds) {
  const std::string downloadedText = Lists(entries, true);
  const std::string installedText = Lists(entries, false);
  int changed = 0;
  const std::string name = "list comparison, " + std::to_string(entries) + " entries";
  *seconds = bench::CompareToFloor(
                 name.c_str(), [&] { changed = CompareOnce(downloadedText, installedText); },
                 [&] { ParseBoth(downloadedText, installedText); })
                 .ours;
  int expected = 0;
  for (int i = 0; i < entries; ++i) expected += i % 20 == 7 || i % 10 == 3;
  if (changed != expected) std::printf("list comparison: %d changed or new, expected %d\n", changed, expected);
  return changed == expected;
}

}  // namespace

int main(int argc, char** argv) {
  const int small = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int large = argc > 2 ? std::atoi(argv[2]) : 20000;
  double a = 0;
  double b = 0;
  if (!Measure(small, &a) || !Measure(large, &b)) return 1;
  std::printf("list comparison growth: %.1fx for %.0fx the entries\n", b / a, static_cast<double>(large) / small);
  return 0;
}
