// How the update run's list comparison grows with the list: a downloaded
// list and an installed list of N entries each (one in ten changed, one in
// twenty new), loaded once, compared entry by entry through the index. Its
// floor is one bare TinyXML parse of both lists.
//
//   list_compare_bench [small] [large]     (default 2000 20000)
//
// Prints the best of several runs for each size against its floor, and the
// growth factor; linear work gives about large / small.
#include <algorithm>
#include <chrono>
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

struct Result {
  double seconds;
  int changed;
  double parseSeconds;  // the floor
};

// Both lists parsed, the installed one indexed, every downloaded entry looked up.
Result CompareOnce(const std::string& downloadedText, const std::string& installedText) {
  const auto start = std::chrono::steady_clock::now();
  ostrel::CXmlList downloaded;
  ostrel::CXmlList installed;
  downloaded.Parse(downloadedText);
  installed.Parse(installedText);
  const ostrel::FileListIndex index(installed);
  int changed = 0;
  for (const ostrel::ListEntry& entry : ostrel::ReadListEntries(downloaded)) {
    changed += index.IsFileChanged(entry.path, entry.fileName, entry.digest);
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return Result{took.count(), changed, 0};
}

double ParseBoth(const std::string& downloadedText, const std::string& installedText) {
  return bench::BestSeconds([&] {
    TiXmlDocument downloaded;
    TiXmlDocument installed;
    downloaded.Parse(downloadedText.c_str(), nullptr, TIXML_ENCODING_UTF8);
    installed.Parse(installedText.c_str(), nullptr, TIXML_ENCODING_UTF8);
  });
}

Result Best(int entries) {
  const std::string downloadedText = Lists(entries, true);
  const std::string installedText = Lists(entries, false);
  Result best{1e9, 0, 0};
  for (int run = 0; run < bench::kRuns; ++run) {
    const Result result = CompareOnce(downloadedText, installedText);
    if (result.seconds < best.seconds) best = result;
  }
  best.parseSeconds = ParseBoth(downloadedText, installedText);
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int small = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int large = argc > 2 ? std::atoi(argv[2]) : 20000;
  const Result a = Best(small);
  const Result b = Best(large);
  for (const auto& [entries, result] : {std::pair{small, a}, std::pair{large, b}}) {
    const std::string name = "list comparison, " + std::to_string(entries) + " entries (" +
                             std::to_string(result.changed) + " changed)";
    bench::PrintRatio(name.c_str(), result.seconds, result.parseSeconds);
  }
  std::printf("list comparison growth: %.1fx for %.0fx the entries\n", b.seconds / a.seconds,
              static_cast<double>(large) / small);
  return 0;
}
