/*
 * Tests the replace journal: the copy order that leaves the top-level list files for last, the
 * one-line-per-file format, and how a journal becomes a restore plan.
 */
#include <gtest/gtest.h>

#include "service/replace_journal.h"

namespace ostrel {
namespace {

// Only top-level names like Digest.xml and digest_N.XML, in any case, move to the end.
// "lua\\Digest.xml" stays where it was, and the moved names keep their order.
TEST(CopyOrder, PutsTheTopLevelListsLastAndKeepsTheRestInOrder) {
  EXPECT_EQ(OrderForCopy({"Digest.xml", "a.txt", "digest_N.XML", "lua\\Digest.xml", "b.txt"}),
            (std::vector<std::string>{"a.txt", "lua\\Digest.xml", "b.txt", "Digest.xml", "digest_N.XML"}));
  EXPECT_EQ(OrderForCopy({"a.txt", "b.txt"}), (std::vector<std::string>{"a.txt", "b.txt"}));
}

std::string Journal(std::initializer_list<std::pair<JournalMark, const char*>> lines) {
  std::string text = JournalHeader();
  for (const auto& line : lines) text += JournalLine(line.first, line.second);
  return text;
}

// Each line is the mark letter, one blank, the path and a newline.
TEST(Journal, LinesAreAMarkAndARelativePath) {
  EXPECT_EQ(JournalLine(JournalMark::kBackedUp, "lua\\m.lua"), "B lua\\m.lua\n");
  EXPECT_EQ(JournalLine(JournalMark::kCreated, "new.txt"), "N new.txt\n");
  EXPECT_EQ(JournalLine(JournalMark::kKept, "Torvik.dll"), "K Torvik.dll\n");
}

struct RestoreCase {
  const char* name;
  std::string journal;
  bool valid;
  std::vector<std::pair<std::string, bool>> steps;  // path, from backup
};

class Restores : public ::testing::TestWithParam<RestoreCase> {};

// Steps come out in reverse journal order, each with its path and whether it is restored from the
// backup.
TEST_P(Restores, UndoTheJournalBackwards) {
  std::vector<RestoreStep> steps;
  ASSERT_EQ(PlanRestore(GetParam().journal, &steps), GetParam().valid);
  if (!GetParam().valid) return;
  std::vector<std::pair<std::string, bool>> got;
  for (const RestoreStep& step : steps) got.emplace_back(step.relativePath, step.fromBackup);
  EXPECT_EQ(got, GetParam().steps);
}

// A K line cancels the earlier line for its path, and it is harmless when there is none. A last
// line without a newline is dropped. A missing header, an unknown mark, a missing blank, an empty
// path, or an unsafe or device path rejects the whole journal. N lines give steps that are not
// from the backup.
INSTANTIATE_TEST_SUITE_P(
    Cases, Restores,
    ::testing::Values(
        RestoreCase{"empty", JournalHeader(), true, {}},
        RestoreCase{"backups_and_new_files",
                    Journal({{JournalMark::kBackedUp, "a.txt"},
                             {JournalMark::kCreated, "new.txt"},
                             {JournalMark::kBackedUp, "lua\\m.lua"}}),
                    true,
                    {{"lua\\m.lua", true}, {"new.txt", false}, {"a.txt", true}}},
        RestoreCase{"kept_cancels_its_own_line",
                    Journal({{JournalMark::kBackedUp, "a.txt"},
                             {JournalMark::kBackedUp, "Torvik.dll"},
                             {JournalMark::kKept, "Torvik.dll"},
                             {JournalMark::kBackedUp, "b.txt"}}),
                    true,
                    {{"b.txt", true}, {"a.txt", true}}},
        RestoreCase{"kept_without_a_line_is_harmless", Journal({{JournalMark::kKept, "x.txt"}}), true, {}},
        RestoreCase{"torn_last_line_is_ignored", Journal({{JournalMark::kBackedUp, "a.txt"}}) + "B b.t", true,
                    {{"a.txt", true}}},
        RestoreCase{"no_header", "B a.txt\n", false, {}},
        RestoreCase{"unknown_mark", Journal({{static_cast<JournalMark>('X'), "a.txt"}}), false, {}},
        RestoreCase{"unsafe_path", Journal({{JournalMark::kBackedUp, "..\\..\\Windows\\x.dll"}}), false, {}},
        RestoreCase{"device_path", Journal({{JournalMark::kCreated, "CON"}}), false, {}},
        RestoreCase{"missing_blank", JournalHeader() + "Ba.txt\n", false, {}},
        RestoreCase{"empty_path", JournalHeader() + "B \n", false, {}}),
    [](const ::testing::TestParamInfo<RestoreCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ostrel
