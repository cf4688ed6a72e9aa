/*
 * Checks ChangeBatchParser, which turns a buffer of chained change records (next offset, action,
 * name byte length, UTF-16 name) into FileChange entries. The parser keeps state between calls: a
 * rename's old name from one batch waits for the new name in the next, and Forget drops it. Batch
 * builds input as the platform lays it out, and Describe prints the result compactly.
 */
#include "controls/certstore/change_batch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zel::certstore::ChangeBatchParser;
using zel::certstore::FileChange;

struct RawRecord {
  uint32_t action;
  std::u16string name;
};

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Records as the platform chains them, each aligned to 4 bytes.
std::vector<uint8_t> Batch(const std::vector<RawRecord>& records) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < records.size(); ++i) {
    const size_t start = out.size();
    // Header plus name, rounded up to 4: the one-unit name "a" takes 12 + 2 = 14 bytes, stored as
    // 16.
    const size_t size = (12 + records[i].name.size() * 2 + 3) / 4 * 4;
    out.resize(start + size, 0);
    // The next offset is the record size, and 0 on the last record, which ends the chain.
    PutU32(out, start, i + 1 < records.size() ? static_cast<uint32_t>(size) : 0);
    PutU32(out, start + 4, records[i].action);
    PutU32(out, start + 8, static_cast<uint32_t>(records[i].name.size() * 2));
    for (size_t c = 0; c < records[i].name.size(); ++c) {
      out[start + 12 + 2 * c] = static_cast<uint8_t>(records[i].name[c]);
      out[start + 13 + 2 * c] = static_cast<uint8_t>(records[i].name[c] >> 8);
    }
  }
  return out;
}

std::string Describe(const std::vector<FileChange>& changes) {
  std::string text;
  for (const FileChange& change : changes) {
    // Kind indexes the letters, so each letter follows the enum's order. In the first test,
    // actions 1, 2 and 3 give A, R and M, a 4 followed by a 5 gives one N, and 7 gives nothing.
    text += "ARMN"[change.kind];
    text += ":" + std::string(change.name.begin(), change.name.end());
    if (change.kind == FileChange::kRenamed) text += ">" + std::string(change.newName.begin(), change.newName.end());
    text += ";";
  }
  return text;
}

std::string ParseOnce(ChangeBatchParser& parser, const std::vector<RawRecord>& records) {
  const std::vector<uint8_t> bytes = Batch(records);
  return Describe(parser.Parse(bytes.data(), bytes.size()));
}

TEST(ChangeBatch, DeliversEachKindInOrder) {
  ChangeBatchParser parser;
  EXPECT_EQ(ParseOnce(parser, {{1, u"a"}, {3, u"b"}, {2, u"c"}, {4, u"old"}, {5, u"new"}, {7, u"x"}, {3, u"d"}}),
            "A:a;M:b;R:c;N:old>new;M:d;");
}

TEST(ChangeBatch, PairsAnOldNameWithTheNextBatchesNewName) {
  ChangeBatchParser parser;
  EXPECT_EQ(ParseOnce(parser, {{1, u"a"}, {4, u"old"}}), "A:a;");
  EXPECT_EQ(ParseOnce(parser, {{5, u"new"}, {1, u"b"}}), "N:old>new;A:b;");
  // A new name with no old name pending yields nothing.
  EXPECT_EQ(ParseOnce(parser, {{5, u"lone"}}), "");
}

TEST(ChangeBatch, DropsACarriedOldNameWithoutAPartner) {
  ChangeBatchParser parser;
  ParseOnce(parser, {{4, u"old"}});
  EXPECT_EQ(ParseOnce(parser, {{1, u"a"}}), "A:a;");
  ParseOnce(parser, {{4, u"old"}});
  parser.Forget();
  EXPECT_EQ(ParseOnce(parser, {{5, u"new"}}), "");
}

TEST(ChangeBatch, NeverReadsPastTheReportedBytes) {
  ChangeBatchParser parser;
  std::vector<uint8_t> bytes = Batch({{1, u"abc"}, {1, u"def"}});
  PutU32(bytes, 8, 5000);  // a name length far beyond the batch
  // Only 16 bytes are offered: the 12-byte header leaves 4 bytes, or two UTF-16 units, so the name
  // is cut to "ab" whatever the length field says.
  const std::vector<FileChange> changes = parser.Parse(bytes.data(), 16);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].name, u"ab");
  PutU32(bytes, 0, 0x7FFFFFF0);  // a next offset outside the batch ends it
  EXPECT_EQ(parser.Parse(bytes.data(), bytes.size()).size(), 1u);
  EXPECT_TRUE(parser.Parse(bytes.data(), 0).empty());
}

TEST(ChangeBatch, CutsLongNames) {
  ChangeBatchParser parser;
  const std::vector<uint8_t> bytes = Batch({{1, std::u16string(300, u'n')}});
  const std::vector<FileChange> changes = parser.Parse(bytes.data(), bytes.size());
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].name.size(), zel::certstore::kMaxChangeNameUnits);
}

}  // namespace
