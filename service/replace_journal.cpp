/*
 * Orders the copies of a replacement, formats the journal's header and lines, and turns a
 * journal's text back into the steps that undo it. A journal is the header line followed by lines
 * made of a mark character, a blank and a relative path, each ending in a newline. PlanRestore
 * rejects the whole text when any complete line breaks that form.
 */
#include "service/replace_journal.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "service/relative_path.h"
#include "service/updater_paths.h"

namespace ostrel {
namespace {

constexpr char kHeader[] = "ZEL replacement journal 1";

bool EqualsIgnoringCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Only a path without a backslash can match, so a file of the same name in a subfolder keeps its
// place in the order.
bool IsTopLevelList(const std::string& relative) {
  return relative.find('\\') == std::string::npos &&
         (EqualsIgnoringCase(relative, kListFileName) || EqualsIgnoringCase(relative, kOptionalListFileName));
}

}  // namespace

std::vector<std::string> OrderForCopy(const std::vector<std::string>& relativeFiles) {
  std::vector<std::string> ordered = relativeFiles;
  // stable_partition keeps the order inside each group: {list, a, optional list, b} becomes {a, b,
  // list, optional list}.
  std::stable_partition(ordered.begin(), ordered.end(),
                        [](const std::string& relative) { return !IsTopLevelList(relative); });
  return ordered;
}

std::string JournalHeader() { return std::string(kHeader) + "\n"; }

std::string JournalLine(JournalMark mark, const std::string& relativePath) {
  return std::string(1, static_cast<char>(mark)) + " " + relativePath + "\n";
}

bool PlanRestore(const std::string& journalText, std::vector<RestoreStep>* steps) {
  const std::string header = JournalHeader();
  // Text that does not begin with the full header line, an empty file among them, is not a
  // journal.
  if (journalText.compare(0, header.size(), header) != 0) return false;
  std::vector<RestoreStep> forward;
  size_t begin = header.size();
  for (size_t end; (end = journalText.find('\n', begin)) != std::string::npos; begin = end + 1) {
    const std::string line = journalText.substr(begin, end - begin);
    if (line.size() < 3 || line[1] != ' ' || !IsContainedRelativePath(line.substr(2))) return false;
    const std::string path = line.substr(2);
    switch (static_cast<JournalMark>(line[0])) {
      case JournalMark::kBackedUp: forward.push_back(RestoreStep{path, true}); break;
      case JournalMark::kCreated: forward.push_back(RestoreStep{path, false}); break;
      // A kept mark removes the latest step for the same path, so the copy it announced is not
      // undone; a kept mark with no earlier step is ignored.
      case JournalMark::kKept: {
        const auto last = std::find_if(forward.rbegin(), forward.rend(),
                                       [&](const RestoreStep& step) { return step.relativePath == path; });
        if (last != forward.rend()) forward.erase(std::next(last).base());
        break;
      }
      default: return false;
    }
  }
  steps->assign(forward.rbegin(), forward.rend());
  return true;
}

}  // namespace ostrel
