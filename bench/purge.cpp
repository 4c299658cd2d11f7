// Wall time of the purge of 1,000, 8,000 and 32,767 golfers with 20 scores
// each, a third of them marked, on the headless platform in a scratch folder,
// against copying the same Scores.Ran with `cp` and then `sync` of the copy,
// timed in the same folder in the same rounds. The purge's time covers the
// whole purge as the screen runs it: reading, the new file and DELETED.seq
// written and synced, the swap and its folder syncs, and the index of the new
// file set and reported. Also the time to build the index from the unsorted
// file, which is the bulk of start-up.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/screen.h"
#include "screens/screens.h"
#include "shell/state.h"
#include "store/keyindex.h"
#include "store/purge.h"
#include "store/record.h"

namespace {

// n golfers with random key names in random order, every third marked.
std::string ClubFile(int n) {
  std::mt19937 random(static_cast<unsigned>(n));
  std::vector<int> ids(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) ids[static_cast<std::size_t>(i)] = i;
  std::shuffle(ids.begin(), ids.end(), random);
  std::string bytes;
  unsigned char b[RecordSize];
  for (int id : ids) {
    GolferRecord r{};
    std::string key;
    for (int c = 0; c < 6; ++c) key += static_cast<char>('A' + random() % 26);
    key += std::to_string(id);
    SetField(r.KeyName, key);
    SetField(r.StartDate, "01-01-24");
    SetField(r.FirstName, "FIRST");
    SetField(r.LastName, "LAST" + std::to_string(id));
    SetTotalScores(r, 20);
    r.Handicap = static_cast<float>(id % 300) / 10.0f;
    r.Mark = id % 3 == 0 ? '*' : ' ';
    for (int k = 1; k <= SlotCount; ++k) {
      r.Slot[k] = {static_cast<int16_t>(100 + k), static_cast<int16_t>(70 + (id + k) % 30), 71.2f, 113.0f};
    }
    EncodeRecord(r, b);
    bytes.append(reinterpret_cast<const char*>(b), RecordSize);
  }
  return bytes;
}

void WriteWhole(const char* name, const std::string& bytes) {
  FILE* f = std::fopen(name, "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::perror(name);
    std::exit(1);
  }
}

extern "C" char** environ;

// Runs a command as the shell would (found on PATH) and waits for it.
void RunCommand(const char* const* argv) {
  pid_t pid = 0;
  int error = posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ);
  int status = 0;
  if (error != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0]);
    std::exit(1);
  }
}

// What the purge is measured against: the records file copied and the copy
// synced, by the commands a user would type.
double CopyAndSync() {
  const char* const copy[] = {"cp", "Scores.Ran", "Copy.Ran", nullptr};
  const char* const sync[] = {"sync", "Copy.Ran", nullptr};
  std::remove("Copy.Ran");
  auto t0 = std::chrono::steady_clock::now();
  RunCommand(copy);
  RunCommand(sync);
  auto t1 = std::chrono::steady_clock::now();
  std::remove("Copy.Ran");
  return std::chrono::duration<double>(t1 - t0).count();
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/parlenza-bench-purge-XXXXXX";
  if (!mkdtemp(tmpl)) {
    std::perror("mkdtemp");
    return 1;
  }
  std::filesystem::current_path(tmpl);
  const int sizes[] = {1000, 8000, 32767};
  const int rounds = 9;
  const double goal = 3.0;
  double first = 0, ratio = 0;
  std::printf("%8s %12s %12s %14s %16s %14s %9s\n", "golfers", "purge (ms)", "per golfer", "vs n log n",
              "index build (ms)", "cp+sync (ms)", "ratio");
  for (int n : sizes) {
    const std::string file = ClubFile(n);
    std::vector<double> purge, build, copy, ratios;
    for (int round = 0; round < rounds; ++round) {
      CloseScoresFile();
      std::remove("DELETED.seq");
      WriteWhole("Scores.Ran", file);
      copy.push_back(CopyAndSync());
      HeadlessReset();
      ResetScreenModel();
      ResetProgramState();
      auto t0 = std::chrono::steady_clock::now();
      BuildKeyIndex();
      auto t1 = std::chrono::steady_clock::now();
      HeadlessKey(Enter);
      HeadlessKey("x");
      auto t2 = std::chrono::steady_clock::now();
      PurgeMarkedRecords(CurrentRecord);
      auto t3 = std::chrono::steady_clock::now();
      if (RecordCount != n - (n + 2) / 3) {
        std::fprintf(stderr, "purge of %d kept %d golfers\n", n, RecordCount);
        return 1;
      }
      build.push_back(Seconds(t1 - t0));
      purge.push_back(Seconds(t3 - t2));
      ratios.push_back(purge.back() / copy.back());
    }
    double p = Median(purge), c = Median(copy);
    double nlogn = n * std::log2(static_cast<double>(n));
    if (first == 0) first = p / nlogn;
    // Each round's purge against its own cp+sync, so that a busy moment
    // of the machine weighs on both.
    ratio = Median(ratios);
    std::printf("%8d %12.1f %10.2f us %14.2f %16.2f %14.1f %8.1fx\n", n, p * 1e3, p / n * 1e6, (p / nlogn) / first,
                Median(build) * 1e3, c * 1e3, ratio);
  }
  std::printf("(median of %d rounds; \"vs n log n\" is time / (n log2 n) against the 1,000 row;\n"
              " cp+sync is `cp Scores.Ran Copy.Ran` then `sync Copy.Ran` in the same folder,\n"
              " ratio is the median of each round's purge / cp+sync)\n",
              rounds);
  std::printf("purge of 32,767 golfers: %.1fx the cp+sync (goal: at most %.0fx) %s\n", ratio, goal,
              ratio <= goal ? "met" : "NOT MET");
  CloseScoresFile();
  std::filesystem::current_path("/");
  std::filesystem::remove_all(tmpl);
  return 0;
}
