// A long scripted session on the headless platform: browsing, adding and
// correcting scores, marking, changing records, adding golfers, purging,
// printing and schedules over a file of 1,000 golfers, each step started
// from the main menu. A model keeps what every save should have written;
// the file is compared with it as the session goes and at its end. Prints
// the memory in use as the keys go by and fails when it grows.
//
//   bench_soak [--keys N] [--golfers N] [--seed N]
//
// Built with the sanitizers (make sanitize) it also runs under them.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "console/forms.h"
#include "console/headless.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "shell/shell.h"
#include "shell/state.h"
#include "store/keyindex.h"
#include "store/record.h"

extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

// ---- the model ----------------------------------------------------------

struct Slot {
  int16_t Date = 0, Score = 0;
  float Rating = 0, Slope = 0;
};

struct Golfer {
  std::string Key, Start, Last, First;
  int Total = 0;                // as TotalScores holds it
  float Handicap = 0;           // as written at the start, or as last computed
  bool Computed = false;        // the program has worked the handicap out since
  char Mark = ' ';
  Slot Slots[SlotCount + 1];
};

std::vector<Golfer> File;       // in record-number order
long PurgedLines = 0;           // lines DELETED.seq should hold
std::mt19937 Rng;

int Rand(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(Rng); }

// The handicap as the club's method gives it, worked out in double: the
// lowest differentials of the newest (up to) 20 scores, averaged, times 0.96.
double ExpectedHandicap(const Golfer& g) {
  int m = std::min(g.Total, SlotCount);
  if (m < 5) return 0.0;
  static const int Lowest[SlotCount + 1] = {0, 0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 8, 9, 10};
  std::vector<double> d;
  for (int k = 1; k <= m; ++k) {
    double adjusted = g.Slots[k].Score - static_cast<double>(g.Slots[k].Rating);
    d.push_back(g.Slots[k].Slope != 0 ? adjusted * 113.0 / g.Slots[k].Slope : adjusted);
  }
  std::sort(d.begin(), d.end());
  double sum = 0;
  for (int i = 0; i < Lowest[m]; ++i) sum += d[static_cast<std::size_t>(i)];
  return sum / Lowest[m] * 0.96;
}

// TotalScores' three characters for a count.
std::string TotalText(int n) {
  std::string s = n >= 100 ? std::to_string(n) : (n < 0 ? "-" : " ") + std::to_string(n < 0 ? -n : n);
  s.resize(3, ' ');
  return s;
}

std::string Pad(const std::string& s, std::size_t width) {
  std::string out = s.substr(0, width);
  out.resize(width, ' ');
  return out;
}

std::vector<std::string> SortedKeys() {
  std::vector<std::string> keys;
  for (const Golfer& g : File) keys.push_back(Pad(g.Key, 20));
  std::sort(keys.begin(), keys.end());
  return keys;
}

int PositionOf(const std::string& key) {
  std::vector<std::string> keys = SortedKeys();
  return static_cast<int>(std::lower_bound(keys.begin(), keys.end(), Pad(key, 20)) - keys.begin()) + 1;
}

Golfer& Named(const std::string& key) {
  for (Golfer& g : File) {
    if (g.Key == key) return g;
  }
  std::fprintf(stderr, "soak: no golfer %s in the model\n", key.c_str());
  std::exit(2);
}

void ShiftIn(Golfer& g, const Slot& s) {
  for (int k = SlotCount; k >= 2; --k) g.Slots[k] = g.Slots[k - 1];
  g.Slots[1] = s;
}

GolferRecord Encode(const Golfer& g) {
  GolferRecord r{};
  SetField(r.KeyName, g.Key);
  SetField(r.StartDate, g.Start);
  SetField(r.LastName, g.Last);
  SetField(r.FirstName, g.First);
  SetField(r.TotalScores, TotalText(g.Total));
  r.Handicap = g.Handicap;
  r.Mark = g.Mark;
  for (int k = 1; k <= SlotCount; ++k) {
    r.Slot[k] = {g.Slots[k].Date, g.Slots[k].Score, g.Slots[k].Rating, g.Slots[k].Slope};
  }
  return r;
}

// ---- checks ---------------------------------------------------------------

long KeysSent = 0;
long Steps = 0;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "soak: after %ld keys (step %ld): %s\n%s", KeysSent, Steps, what.c_str(),
               HeadlessScreen().c_str());
  std::exit(1);
}

std::string ReadWhole(const char* name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Row(int r) { return TrimRight(ScreenRowBytes(r)); }

void ExpectRow(int r, const std::string& text) {
  if (Row(r).find(text) == std::string::npos) Fail("row " + std::to_string(r) + " does not show: " + text);
}

void CheckFile() {
  std::string bytes = ReadWhole("Scores.Ran");
  if (bytes.size() != File.size() * RecordSize) {
    Fail("Scores.Ran holds " + std::to_string(bytes.size()) + " bytes, the model " +
         std::to_string(File.size()) + " records");
  }
  for (std::size_t i = 0; i < File.size(); ++i) {
    GolferRecord got{};
    DecodeRecord(reinterpret_cast<const unsigned char*>(bytes.data() + i * RecordSize), got);
    const Golfer& g = File[i];
    GolferRecord want = Encode(g);
    std::string where = "record " + std::to_string(i + 1) + " (" + g.Key + "): ";
    if (std::memcmp(got.KeyName, want.KeyName, 20) != 0) Fail(where + "key name " + FieldText(got.KeyName));
    if (std::memcmp(got.StartDate, want.StartDate, 8) != 0) Fail(where + "start date");
    if (std::memcmp(got.LastName, want.LastName, 15) != 0) Fail(where + "last name " + FieldText(got.LastName));
    if (std::memcmp(got.FirstName, want.FirstName, 10) != 0) Fail(where + "first name");
    if (std::memcmp(got.TotalScores, want.TotalScores, 3) != 0) {
      Fail(where + "total scores '" + FieldText(got.TotalScores) + "', model '" + FieldText(want.TotalScores) + "'");
    }
    if ((got.Mark == '*') != (g.Mark == '*')) Fail(where + "mark");
    for (int k = 1; k <= SlotCount; ++k) {
      if (std::memcmp(&got.Slot[k], &want.Slot[k], sizeof(ScoreSlot)) != 0) Fail(where + "slot " + std::to_string(k));
    }
    if (g.Computed) {
      double expect = ExpectedHandicap(g);
      if (!(std::fabs(got.Handicap - expect) <= 1e-3 + 1e-5 * std::fabs(expect))) {
        Fail(where + "handicap " + std::to_string(got.Handicap) + ", the method gives " + std::to_string(expect));
      }
    } else if (std::memcmp(&got.Handicap, &g.Handicap, sizeof(float)) != 0) {
      Fail(where + "a handicap nobody recomputed changed");
    }
  }
  std::string deleted = ReadWhole("DELETED.seq");
  long lines = static_cast<long>(std::count(deleted.begin(), deleted.end(), '\n'));
  if (lines != PurgedLines) Fail("DELETED.seq holds " + std::to_string(lines) + " lines, the model " + std::to_string(PurgedLines));
}

// ---- driving the program -----------------------------------------------------

void Key(const std::string& k) {
  HeadlessKey(k);
  ++KeysSent;
}
void Type(const std::string& text) {
  for (char c : text) Key(std::string(1, c));
}
void Answer(const std::string& text) { Type(text + "\r"); }

// Runs the queued keys from the main menu; the step must end there again.
void RunStep() {
  ++Steps;
  try {
    MainMenu();
    Fail("the program ended");
  } catch (const HeadlessScriptEnd&) {
  } catch (const HeadlessFatal& f) {
    Fail("the program stopped: " + f.Message);
  } catch (const HeadlessExec&) {
    Fail("the program handed over");
  }
  ExpectRow(2, "P A R L E N Z A");
  ExpectRow(4, "There are currently " + std::to_string(File.size()) + " records in the file");
}

void OpenView(const std::string& key) {
  Type("B\r");
  Answer(key);
}

std::string RatingText() { return std::to_string(Rand(650, 760) / 10) + "." + std::to_string(Rand(0, 9)); }

Slot TypedSlot(std::string& typed) {
  Slot s;
  s.Date = static_cast<int16_t>(Rand(101, 1231));
  s.Score = static_cast<int16_t>(Rand(62, 128));
  std::string rating = RatingText();
  s.Rating = std::strtof(rating.c_str(), nullptr);
  s.Slope = static_cast<float>(Rand(55, 155));
  typed = std::to_string(s.Date) + "\r" + std::to_string(s.Score) + "\r" + rating + "\r" +
          std::to_string(static_cast<int>(s.Slope)) + "\r";
  return s;
}

Golfer& AnyGolfer() { return File[static_cast<std::size_t>(Rand(0, static_cast<int>(File.size()) - 1))]; }

void StepAddScores(bool save) {
  Golfer& g = AnyGolfer();
  OpenView(g.Key);
  Type("A");
  int n = Rand(1, 3);
  for (int i = 0; i < n; ++i) {
    std::string typed;
    Slot s = TypedSlot(typed);
    Type(typed);
    if (!save) {
      Key("\x1b");
      break;
    }
    Type("S");
    Type(i + 1 < n ? "Y" : "N");
    ShiftIn(g, s);
    g.Total = std::min(g.Total + 1, 999);
    g.Computed = true;
  }
  Key("\x1b");
  RunStep();
}

void StepMark(bool mark) {
  Golfer& g = AnyGolfer();
  OpenView(g.Key);
  Type(mark ? "M" : "U");
  Key("\x1b");
  g.Mark = mark ? '*' : ' ';
  RunStep();
}

// Pages from a golfer and marks (or unmarks) the one it lands on: the file
// then shows whether the view was on the golfer the key-name order gives.
void StepPaging() {
  Golfer& g = AnyGolfer();
  int p = PositionOf(g.Key);
  int n = static_cast<int>(File.size());
  OpenView(g.Key);
  int steps = Rand(1, 6);
  bool down = Rand(0, 1) == 1;
  for (int i = 0; i < steps; ++i) Key(ScanKey(down ? ScanPgDn : ScanPgUp));
  int at = ((p - 1 + (down ? steps : -steps)) % n + n) % n + 1;
  std::string key = TrimRight(SortedKeys()[static_cast<std::size_t>(at - 1)]);
  bool mark = Rand(0, 1) == 1;
  Type(mark ? "M" : "U");
  Key("\x1b");
  Named(key).Mark = mark ? '*' : ' ';
  RunStep();
}

void StepPrintRecord() {
  OpenView(AnyGolfer().Key);
  Type(Rand(0, 1) ? "PA\r" : "PP\r");
  Key("\x1b");
  RunStep();
}

int NextNumber = 1;

void StepChange() {
  Golfer& g = AnyGolfer();
  OpenView(g.Key);
  Type("R\rX");
  int field = Rand(1, 4);
  std::string value;
  if (field == 1) {
    value = "Q" + std::to_string(10000 + NextNumber++).substr(1);
  } else if (field == 2) {
    value = std::to_string(Rand(1, 12)) + "-" + std::to_string(Rand(1, 28)) + "-24";
  } else {
    value = (field == 3 ? "Changed" : "Ch") + std::to_string(Rand(1, 999));
  }
  Answer(std::to_string(field));
  Answer(value);
  bool save = Rand(0, 4) != 0;
  Type(save ? "S" : "\x1b");
  Key("\x1b");
  if (save) {
    if (field == 1) g.Key = value;
    if (field == 2) g.Start = value;
    if (field == 3) g.Last = value;
    if (field == 4) g.First = value;
  }
  RunStep();
}

void StepCorrect() {
  Golfer& g = AnyGolfer();
  OpenView(g.Key);
  int k = Rand(1, SlotCount);
  int score = Rand(60, 130);
  // Enter, a key to correct; no date, the score of slot k, no rating, no
  // slope; S saves and shows the handicap, a key, Esc back to the view.
  Type("C\rX\r");
  Answer(std::to_string(k));
  Answer(std::to_string(score));
  Type("\r\rS \x1b");
  Key("\x1b");
  g.Slots[k].Score = static_cast<int16_t>(score);
  g.Total = std::min(g.Total, SlotCount);
  g.Computed = true;
  RunStep();
}

void StepAddGolfer() {
  Golfer g;
  g.Key = "N" + std::to_string(10000 + NextNumber++).substr(1);
  g.Start = "06-15-24";
  g.Last = "New" + std::to_string(NextNumber);
  g.First = "Golfer";
  Type("1\r");
  Answer(g.Key);
  Answer(g.Start);
  Answer(g.Last);
  Answer(g.First);
  int n = Rand(1, 6);
  Answer(std::to_string(n));
  // Slot n is asked first.
  std::vector<Slot> slots(static_cast<std::size_t>(n) + 1);
  for (int q = n; q >= 1; --q) {
    std::string typed;
    slots[static_cast<std::size_t>(q)] = TypedSlot(typed);
    Type(typed);
  }
  for (int q = 1; q <= n; ++q) g.Slots[q] = slots[static_cast<std::size_t>(q)];
  g.Total = n;
  g.Computed = true;
  Type("Y\x1b");
  File.push_back(g);
  RunStep();
}

void StepPurge() {
  Type("D\r ");
  std::vector<Golfer> kept;
  for (const Golfer& g : File) {
    if (g.Mark == '*') {
      ++PurgedLines;
    } else {
      kept.push_back(g);
    }
  }
  std::sort(kept.begin(), kept.end(), [](const Golfer& a, const Golfer& b) { return Pad(a.Key, 20) < Pad(b.Key, 20); });
  File = kept;
  RunStep();
  CheckFile();
}

void StepPrintList() {
  Type("PClub\r06-15-24\r\r");
  RunStep();
}

// The start time is asked for the first foursome only; the first-tee
// schedule asks the tee before every foursome and before the ZZ.
void StepSchedule() {
  int option = Rand(1, 3);
  Type("M" + std::to_string(option) + "\r06-15-24\rHome\r");
  int foursomes = Rand(1, 3);
  for (int i = 0; i < foursomes; ++i) {
    if (i == 0) Answer("0800");
    if (option == 1) Key("\r");
    Type("Al\rBo\rCy\rDi\r");
  }
  if (option == 1) Key("\r");
  Answer("ZZ");
  RunStep();
}

void StepWrongKey() {
  Type("X ");
  RunStep();
}

// Live heap bytes but SQLite's own: the history's page cache fills up to
// its set size as the history grows, which is no leak.
std::size_t AllocatedBytes() {
  std::size_t live;
  if (__sanitizer_get_current_allocated_bytes) {
    live = __sanitizer_get_current_allocated_bytes();
  } else {
    struct mallinfo2 m = mallinfo2();
    live = m.uordblks + m.hblkhd;
  }
  const auto sqlite = static_cast<std::size_t>(sqlite3_memory_used());
  return live > sqlite ? live - sqlite : 0;
}

long ResidentKiB() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  long keys = 10000;
  int golfers = 1000;
  unsigned seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--keys") keys = std::atol(argv[i + 1]);
    else if (a == "--golfers") golfers = std::atoi(argv[i + 1]);
    else if (a == "--seed") seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
  }
  Rng.seed(seed);

  struct stat st;
  std::string base = stat("/dev/shm", &st) == 0 ? "/dev/shm" : "/tmp";
  std::string dir = base + "/parlenza-soak-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr || chdir(dir.c_str()) != 0) {
    std::perror("soak: work directory");
    return 2;
  }
  setenv("PARLENZA_PRINTER", (dir + "/Printer.txt").c_str(), 1);

  for (int i = 0; i < golfers; ++i) {
    Golfer g;
    g.Key = "K" + std::to_string(10000 + i).substr(1);
    g.Start = "01-01-24";
    g.Last = "Last" + std::to_string(i);
    g.First = "First" + std::to_string(i);
    g.Total = Rand(0, 20);
    for (int k = 1; k <= g.Total; ++k) {
      std::string typed;
      g.Slots[k] = TypedSlot(typed);
    }
    g.Handicap = static_cast<float>(ExpectedHandicap(g));
    g.Mark = Rand(0, 30) == 0 ? '*' : ' ';
    File.push_back(g);
  }
  // Shuffled, so the file is not in key-name order.
  std::shuffle(File.begin(), File.end(), Rng);
  {
    std::ofstream out("Scores.Ran", std::ios::binary);
    for (const Golfer& g : File) {
      unsigned char b[RecordSize];
      EncodeRecord(Encode(g), b);
      out.write(reinterpret_cast<const char*>(b), RecordSize);
    }
  }

  HeadlessReset();
  ResetScreenModel();
  ResetProgramState();
  Key(" ");
  try {
    StartUp();
  } catch (...) {
    Fail("start-up did not return");
  }

  std::printf("soak: %d golfers, %ld keys, seed %u, in %s\n", golfers, keys, seed, dir.c_str());
  std::printf("%10s %8s %12s %10s\n", "keys", "steps", "allocated", "rss KiB");
  if (__sanitizer_get_current_allocated_bytes) {
    std::printf("(allocated: the sanitizer's count of live heap bytes; its resident size grows with\n"
                " the quarantine it keeps of freed memory, so only the first column counts)\n");
  }
  std::size_t baseline = 0;
  long nextReport = keys / 10, reports = 0;
  while (KeysSent < keys) {
    int r = Rand(0, 99);
    if (r < 22) StepAddScores(true);
    else if (r < 26) StepAddScores(false);
    else if (r < 33) StepMark(true);
    else if (r < 36) StepMark(false);
    else if (r < 46) StepPaging();
    else if (r < 51) StepPrintRecord();
    else if (r < 60) StepChange();
    else if (r < 69) StepCorrect();
    else if (r < 77) StepAddGolfer();
    else if (r < 79) StepPurge();
    else if (r < 82) StepPrintList();
    else if (r < 88) StepSchedule();
    else StepWrongKey();
    if (Steps % 50 == 0) CheckFile();
    // Sheets pile up on disk, not in memory; keep the directory small.
    unlink("Printer.txt");
    if (KeysSent >= nextReport) {
      std::size_t now = AllocatedBytes();
      if (++reports == 2) baseline = now;
      std::printf("%10ld %8ld %12zu %10ld\n", KeysSent, Steps, now, ResidentKiB());
      nextReport += keys / 10;
    }
  }
  CheckFile();
  std::size_t end = AllocatedBytes();
  std::printf("soak: %ld keys in %ld steps, %zu golfers at the end, %ld purged; the file matches the model\n",
              KeysSent, Steps, File.size(), PurgedLines);
  // From the second report on, the heap may not grow by more than a little
  // slack (the index and screen are static; nothing should pile up per key).
  if (baseline > 0 && end > baseline + 256 * 1024) {
    std::printf("soak: memory grew from %zu to %zu bytes\n", baseline, end);
    return 1;
  }
  CloseScoresFile();
  std::string cmd = "rm -rf '" + dir + "'";
  if (std::system(cmd.c_str()) != 0) return 1;
  return 0;
}
