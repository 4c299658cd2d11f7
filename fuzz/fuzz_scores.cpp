// Any bytes as "Scores.Ran" (all but the first byte of the input): start-up
// and both searches, then, as the first byte chooses, the record card of what
// each search found, the browse record view, the printed record, the club
// list or the purge. After the purge every whole record of the file is in the
// new file (unmarked) or in "DELETED.seq" (marked).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/keyboard.h"
#include "fuzz_common.h"
#include "reports/reports.h"
#include "screens/screens.h"
#include "shell/shell.h"
#include "shell/state.h"
#include "store/keyindex.h"
#include "store/purge.h"
#include "store/record.h"

namespace {

void Expect(FuzzEnd end, const char* what) {
  if (end == FuzzEnd::Fatal) FuzzFail(std::string(what) + " stopped the program: " + FuzzFatalMessage);
  FUZZ_CHECK(end == FuzzEnd::Returned, std::string(what) + " did not return");
}

std::string Bytes(const GolferRecord& record) {
  unsigned char b[RecordSize];
  EncodeRecord(record, b);
  return std::string(reinterpret_cast<const char*>(b), RecordSize);
}

void CheckIndex(const std::vector<std::string>& records) {
  FUZZ_CHECK(RecordCount == static_cast<int16_t>(records.size()), "RecordCount is not the count of whole records");
  std::vector<int> seen(records.size() + 1, 0);
  for (int i = 1; i <= RecordCount; ++i) {
    int n = KeyIndex[i].RecordNumber;
    FUZZ_CHECK(n >= 1 && n <= RecordCount && !seen[n]++, "the index does not name each record once");
    FUZZ_CHECK(std::memcmp(KeyIndex[i].KeyName, records[n - 1].data(), 20) == 0, "an index entry's key name is not its record's");
    if (i > 1) FUZZ_CHECK(std::memcmp(KeyIndex[i - 1].KeyName, KeyIndex[i].KeyName, 20) <= 0, "the index is out of order");
  }
}

// Whether no key name holds a byte below blank. Only then do the padded
// order of the index and the trimmed comparison of the searches agree, and
// a search must find every key name.
bool KeyNamesClean() {
  for (int i = 1; i <= RecordCount; ++i) {
    for (char c : KeyIndex[i].KeyName) {
      if (static_cast<unsigned char>(c) < 32) return false;
    }
  }
  return true;
}

bool BeginsWith(int p, const std::string& prefix) {
  std::string t = FieldTrimmed(KeyIndex[p].KeyName);
  return t.size() >= prefix.size() && t.compare(0, prefix.size(), prefix) == 0;
}

// Exact and prefix searches for a key name taken from the index: a search
// that succeeds loads a record that answers it, one that fails leaves the
// buffer alone; with clean key names both find what is there, the prefix
// search the first of its matches; card: the record card shows the record.
void Search(const std::string& key, bool clean, bool card) {
  GolferRecord before = CurrentRecord;
  bool found = FindKeyExact(key, CurrentRecord);
  if (found) {
    FUZZ_CHECK(CurrentIndexPos >= 1 && CurrentIndexPos <= RecordCount, "exact search position out of range");
    FUZZ_CHECK(FieldTrimmed(CurrentRecord.KeyName) == key, "exact search loaded another key name");
    FUZZ_CHECK(std::memcmp(KeyIndex[CurrentIndexPos].KeyName, CurrentRecord.KeyName, 20) == 0, "exact search position is not the record's");
  } else {
    FUZZ_CHECK(Bytes(before) == Bytes(CurrentRecord), "a failed exact search changed the buffer");
    bool there = false;
    for (int p = 1; p <= RecordCount; ++p) there = there || FieldTrimmed(KeyIndex[p].KeyName) == key;
    FUZZ_CHECK(!clean || !there, "exact search missed a key name that is there: " + key);
  }
  std::string prefix = key.substr(0, key.size() / 2);
  int first = 0;
  for (int p = RecordCount; p >= 1; --p) {
    if (BeginsWith(p, prefix)) first = p;
  }
  before = CurrentRecord;
  if (FindKeyPrefix(prefix, CurrentRecord)) {
    FUZZ_CHECK(CurrentIndexPos >= 1 && CurrentIndexPos <= RecordCount, "prefix search position out of range");
    FUZZ_CHECK(FieldTrimmed(CurrentRecord.KeyName).compare(0, prefix.size(), prefix) == 0, "prefix search loaded a record that does not begin so");
    FUZZ_CHECK(!clean || CurrentIndexPos == first, "prefix search did not end on the first match: " + prefix);
  } else {
    FUZZ_CHECK(Bytes(before) == Bytes(CurrentRecord), "a failed prefix search changed the buffer");
    FUZZ_CHECK(!clean || first == 0, "prefix search missed: " + prefix);
  }
  if (card) ShowRecordCard(CurrentRecord);
}

// Each marked record's text fields, as its line in DELETED.seq quotes them.
std::string DeletedFields(const std::string& record) {
  auto quoted = [&](int offset, int width) { return "\"" + record.substr(offset, width) + "\""; };
  return quoted(OffKeyName, 20) + "," + quoted(OffStartDate, 8) + "," + quoted(OffLastName, 15) + "," +
         quoted(OffFirstName, 10) + ",\"*\",";
}

std::size_t Occurrences(const std::string& hay, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

void Purge(const std::vector<std::string>& records) {
  HeadlessReset();
  HeadlessKey("\r");
  HeadlessKey(" ");
  HeadlessKey(" ");
  FuzzEnd end = FuzzRun([] { PurgeMarkedRecords(CurrentRecord); });
  FUZZ_CHECK(end != FuzzEnd::Fatal, "the purge stopped the program: " + FuzzFatalMessage);

  std::string now = FuzzReadFile("Scores.Ran");
  FUZZ_CHECK(now.size() % RecordSize == 0, "the purged Scores.Ran holds a part record");
  FUZZ_CHECK(!FuzzFileExists("GolfFILT.DAT") && !FuzzFileExists("Scores.Bak"), "the purge left a work file");
  std::vector<std::string> kept = FuzzRecords(now);
  std::string deleted = FuzzReadFile("DELETED.seq");

  // Kept: the unmarked records, each exactly once, in key-name order.
  std::multiset<std::string> expectKept, gotKept(kept.begin(), kept.end());
  std::map<std::string, std::size_t> marked;
  for (const std::string& r : records) {
    if (r[OffMark] == '*') {
      ++marked[DeletedFields(r)];
    } else {
      expectKept.insert(r);
    }
  }
  FUZZ_CHECK(gotKept == expectKept, "the purged Scores.Ran is not the unmarked records");
  for (std::size_t i = 1; i < kept.size(); ++i) {
    FUZZ_CHECK(std::memcmp(kept[i - 1].data(), kept[i].data(), 20) <= 0, "the purged file is not in key-name order");
  }
  for (const auto& [fields, count] : marked) {
    FUZZ_CHECK(Occurrences(deleted, fields) >= count, "a marked record is missing from DELETED.seq");
  }
  std::size_t marks = 0;
  for (const auto& entry : marked) marks += entry.second;
  if (marks == 0) FUZZ_CHECK(deleted.empty(), "DELETED.seq got a line with nothing marked");
  FUZZ_CHECK(deleted.size() < 2 || deleted.compare(deleted.size() - 2, 2, "\r\n") == 0, "DELETED.seq does not end with CR LF");
  FUZZ_CHECK(RecordCount == static_cast<int16_t>(kept.size()), "the index was not rebuilt after the purge");
}

// What a records file goes through after the start-up and the searches,
// one each input rather than all: each costs about as much as the start-up,
// and none depends on another having run first. The first byte of the input
// chooses, so that the inputs found to reach something new in one go on
// being tried in it.
enum Use { Cards, RecordView, PrintedInFull, PrintedInPart, ClubList, PurgeFile, UseCount };

void Browse(const std::string& keys) {
  HeadlessReset();
  HeadlessType("\r1\r");
  HeadlessType(keys);
  HeadlessType(" \x1b\x1b");
  FuzzEnd browse = FuzzRun([] { BrowseRecords(CurrentRecord); });
  FUZZ_CHECK(browse != FuzzEnd::Fatal, "browsing stopped the program: " + FuzzFatalMessage);
  FuzzCheckPrinterFile();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzEnterWorkDir();
  // The history as a club's first start makes it, holding no golfer yet.
  FuzzWriteFile("Scores.Ran", "");
  HeadlessKey(" ");
  Expect(FuzzRun([] { StartUp(); }), "the first start-up");
  unlink("Scores.Ran");
  FuzzKeepFolder();
  FuzzReset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 1 + 64 * RecordSize) return -1;
  const Use use = size > 0 ? static_cast<Use>(data[0] % UseCount) : Cards;
  const std::string input = size > 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : "";
  FuzzWriteFile("Scores.Ran", input);
  const std::vector<std::string> records = FuzzRecords(input);

  HeadlessKey(" ");
  Expect(FuzzRun([] { StartUp(); }), "start-up");
  CheckIndex(records);
  FUZZ_CHECK(FuzzFileHolds("Scores.Ran", input), "start-up changed Scores.Ran");

  const bool clean = KeyNamesClean();
  const bool cards = use == Cards;
  if (RecordCount > 0) {
    for (int p : {1, (RecordCount + 1) / 2, static_cast<int>(RecordCount)}) {
      Search(FieldTrimmed(KeyIndex[p].KeyName), clean, cards);
    }
  }
  Search("", clean, cards);

  switch (use) {
    case Cards: break;
    // From the first golfer, two pages on and one back.
    case RecordView: Browse(ScanKey(ScanPgDn) + ScanKey(ScanPgDn) + ScanKey(ScanPgUp)); break;
    // The first golfer's.
    case PrintedInFull: Browse("PA\r"); break;
    case PrintedInPart: Browse("PP\r"); break;
    case ClubList:
      HeadlessReset();
      HeadlessType("Club\r06-15-2024\r\r");
      Expect(FuzzRun([] { PrintList(CurrentRecord); }), "the club list");
      FuzzCheckPrinterFile();
      break;
    case PurgeFile: Purge(records); break;
    case UseCount: break;
  }
  // Nothing but the purge writes: the file is as it came.
  if (use != PurgeFile) FUZZ_CHECK(FuzzFileHolds("Scores.Ran", input), "browsing or printing changed Scores.Ran");
  FuzzResetKeepingOpen(FuzzHistory::CarriedOver);
  return 0;
}
