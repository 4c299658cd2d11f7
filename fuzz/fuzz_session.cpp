// Any keys driving the whole program from the main menu over a small file.
// Afterwards "Scores.Ran" holds whole records only, its key names are
// unique, no text field holds a control byte, and every golfer of the file
// is still in it or was purged into "DELETED.seq".
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "fuzz_common.h"
#include "shell/shell.h"
#include "shell/state.h"
#include "store/record.h"

namespace {

// Six golfers. Each carries its number in four text fields, so it is still
// known after a change of one or two of them; a record written over another
// golfer's would leave that golfer with no field of its own anywhere.
struct Golfer {
  const char* Key;
  const char* Start;
  const char* Last;
  const char* First;
  int Scores;
  char Mark;
};
const Golfer Golfers[] = {
    {"AB", "S-1", "Last1", "First1", 0, ' '},
    {"ABC", "S-2", "Last2", "First2", 3, ' '},
    {"BROWN", "S-3", "Last3", "First3", 5, '*'},
    {"JONES", "S-4", "Last4", "First4", 12, ' '},
    {"SMITH", "S-5", "Last5", "First5", 20, ' '},
    {"SMITHERS", "S-6", "Last6", "First6", 7, '*'},
};
constexpr int GolferCount = sizeof Golfers / sizeof Golfers[0];

std::string Padded(const char* text, int width) {
  std::string s(text);
  s.resize(static_cast<std::size_t>(width), ' ');
  return s;
}

std::string Fixture() {
  std::string bytes;
  for (int g = 0; g < GolferCount; ++g) {
    GolferRecord r{};
    SetField(r.KeyName, Golfers[g].Key);
    SetField(r.StartDate, Golfers[g].Start);
    SetField(r.LastName, Golfers[g].Last);
    SetField(r.FirstName, Golfers[g].First);
    SetTotalScores(r, Golfers[g].Scores);
    r.Handicap = 1.5f * static_cast<float>(g);
    r.Mark = Golfers[g].Mark;
    for (int k = 1; k <= Golfers[g].Scores; ++k) {
      r.Slot[k] = {static_cast<int16_t>(600 + k), static_cast<int16_t>(80 + (k * 7 + g) % 15), 70.5f + 0.1f * static_cast<float>(k),
                   113.0f + static_cast<float>(k)};
    }
    unsigned char b[RecordSize];
    EncodeRecord(r, b);
    bytes.append(reinterpret_cast<const char*>(b), RecordSize);
  }
  return bytes;
}

// Whether the record still carries one of the golfer's own fields.
bool Carries(const std::string& record, const Golfer& g) {
  return record.compare(OffKeyName, 20, Padded(g.Key, 20)) == 0 ||
         record.compare(OffStartDate, 8, Padded(g.Start, 8)) == 0 ||
         record.compare(OffLastName, 15, Padded(g.Last, 15)) == 0 ||
         record.compare(OffFirstName, 10, Padded(g.First, 10)) == 0;
}

bool Purged(const std::string& deleted, const Golfer& g) {
  for (const std::string& field : {Padded(g.Key, 20), Padded(g.Start, 8), Padded(g.Last, 15), Padded(g.First, 10)}) {
    if (deleted.find("\"" + field + "\"") != std::string::npos) return true;
  }
  return false;
}

// The bytes as the key script: NUL and the byte after it make a key without
// a character (PgUp, PgDn, arrows, F-keys); every other byte is its key.
void QueueKeys(const uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && i + 1 < size) {
      HeadlessKey(ScanKey(data[i + 1]));
      ++i;
    } else {
      HeadlessKey(std::string(1, static_cast<char>(data[i])));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzEnterWorkDir();
  // The six golfers and the history taken in from them at a first start;
  // each session begins from both.
  FuzzWriteFile("Scores.Ran", Fixture());
  HeadlessKey(" ");
  if (FuzzRun([] { StartUp(); }) != FuzzEnd::Returned) FuzzFail("the first start-up did not return");
  FuzzKeepFolder();
  FuzzReset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 2048) return -1;
  HeadlessKey(" ");  // past the welcome screen
  QueueKeys(data, size);
  FuzzEnd end = FuzzRun([] {
    StartUp();
    MainMenu();
    EndProgram();
  });
  // Menu choice 7 finds no Vandrel4 on this PATH: "File not found" is the
  // one way the program may stop.
  if (end == FuzzEnd::Fatal) FUZZ_CHECK(FuzzFatalMessage == "File not found", "the program stopped: " + FuzzFatalMessage);
  Screen.TypingLine = false;

  std::string file = FuzzReadFile("Scores.Ran");
  FUZZ_CHECK(file.size() % RecordSize == 0, "Scores.Ran holds a part record");
  FUZZ_CHECK(!FuzzFileExists("GolfFILT.DAT") && !FuzzFileExists("Scores.Bak"), "a purge left a work file");
  std::vector<std::string> records = FuzzRecords(file);
  std::string deleted = FuzzReadFile("DELETED.seq");

  std::set<std::string> keys;
  for (const std::string& r : records) {
    // Nothing typed can put a control byte into a text field (the Esc
    // answer included), and a mark is "*" or a blank.
    for (int i = 0; i < OffHandicap; ++i) {
      FUZZ_CHECK(static_cast<unsigned char>(r[static_cast<std::size_t>(i)]) >= 32, "a control byte stored in " + r.substr(0, 20));
    }
    FUZZ_CHECK(r[OffMark] == '*' || r[OffMark] == ' ', "a mark that is neither * nor blank");
    FUZZ_CHECK(keys.insert(r.substr(OffKeyName, 20)).second, "two golfers share the key name " + r.substr(OffKeyName, 20));
  }
  for (const Golfer& g : Golfers) {
    bool kept = false;
    for (const std::string& r : records) kept = kept || Carries(r, g);
    FUZZ_CHECK(kept || Purged(deleted, g), std::string("golfer ") + g.Key + " was lost");
  }
  FuzzCheckPrinterFile();
  FuzzResetKeepingOpen(FuzzHistory::PutBack);
  return 0;
}
