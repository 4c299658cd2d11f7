// The screens' save (WriteRecord) with the redo file against the save as it
// was before it: the record written in place and synced, one sync. Two
// kinds of save, each timed in the same rounds as its own baseline, in a
// scratch folder beside the program's working folder's file system (/tmp):
// a changed name, which the history does not follow (the records file's
// part alone), and a new score, with the history's transaction after it
// (the whole save as the screen makes it). The redo file may cost at most
// 1.5 times the baseline; the exit status is 1 when it costs more.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/headless.h"
#include "files/files.h"
#include "store/history.h"
#include "store/keyindex.h"
#include "store/redo.h"
#include "store/record.h"
#include "store/storefile.h"

namespace {

using Clock = std::chrono::steady_clock;

// The save as it was: the record put in place and made durable with one
// sync, then the history told.
void SaveWithoutRedo(int n, const GolferRecord& record) {
  GolferRecord before;
  ReadRecord(n, before);
  unsigned char bytes[RecordSize];
  EncodeRecord(record, bytes);
  const int fd = ScoresFileDescriptor();
  if (FileWriteAll(fd, bytes, RecordSize, static_cast<off_t>(n - 1) * RecordSize) != 0 || FileSync(fd, true) != 0) {
    std::fprintf(stderr, "write failed\n");
    std::exit(2);
  }
  std::string failure;
  if (!HistoryNoteWrite(before, record, HistoryFromScreens, failure)) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    std::exit(2);
  }
}

// The changed record n for save number i: a name, or a new score in slot 1.
GolferRecord Changed(int n, int i, bool score) {
  GolferRecord r;
  ReadRecord(n, r);
  if (score) {
    for (int k = SlotCount; k > 1; --k) r.Slot[k] = r.Slot[k - 1];
    r.Slot[1] = ScoreSlot{static_cast<int16_t>(101 + i % 28), static_cast<int16_t>(70 + i % 30), 71.0f, 125.0f};
    SetTotalScores(r, TotalScoresValue(r) + 1);
  } else {
    SetField(r.FirstName, "NAME" + std::to_string(i));
  }
  return r;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Rounds of RedoSlots saves each way, one after the other: a round with
  // the redo file holds its one sync of the records file, and the median
  // round leaves out the bursts of a busy disk.
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 21;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("parlenza-bench-save-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  HeadlessReset();
  {
    std::string bytes;
    unsigned char b[RecordSize];
    for (int i = 0; i < 500; ++i) {
      GolferRecord r{};
      SetField(r.KeyName, "G" + std::to_string(10000 + i));
      SetField(r.StartDate, "01-01-24");
      SetField(r.FirstName, "FIRST");
      SetField(r.LastName, "LAST");
      SetTotalScores(r, 0);
      r.Mark = ' ';
      EncodeRecord(r, b);
      bytes.append(reinterpret_cast<const char*>(b), RecordSize);
    }
    FILE* f = std::fopen("Scores.Ran", "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  LoadKeyIndex();
  bool over = false;
  for (bool score : {false, true}) {
    if (std::getenv("BENCH_NAMES_ONLY") && score) break;
    std::vector<double> redo, plain;
    int i = 0;
    for (int round = 0; round < rounds; ++round) {
      for (int which = 0; which < 2; ++which) {
        const auto start = Clock::now();
        for (int s = 0; s < RedoSlots; ++s, ++i) {
          const int n = 1 + (i * 37) % 500;   // records all over the file, many across a page
          const GolferRecord r = Changed(n, i, score);
          if (which == 0) WriteRecord(n, r);
          else SaveWithoutRedo(n, r);
        }
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / RedoSlots;
        (which == 0 ? redo : plain).push_back(us);
      }
    }
    const double ratio = Median(redo) / Median(plain);
    std::printf("save of %-28s with the redo file %8.1f us, without (one sync) %8.1f us: %.2fx\n",
                score ? "a score (and the history)" : "a name (records file only)", Median(redo), Median(plain), ratio);
    over = over || ratio > 1.5;
  }
  CloseScoresFile();
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  if (over) std::printf("the redo file costs more than 1.5 times the save without it\n");
  return over ? 1 : 0;
}
