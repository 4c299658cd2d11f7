// What SQLite itself needs to take in a new club's history: 32,767 golfers
// with 20 scores each (655,340 score rows and 32,767 golfer rows, shaped as
// History.db's), in one transaction with synchronous = EXTRA and the DELETE
// journal, by a bare loop of prepared statements bound with static text,
// on SQLite's own unix VFS in a scratch folder beside the current one.
// Against it, in the same run, cp of a Scores.Ran of the same club and sync
// of the copy. Each way is timed RUNS times (the median shown):
//   index before   the scores index made with the table, rows put in
//   index after    the rows put in, then the index made
//   + cache        the same with a page cache that holds the whole file
//   + sorter threads  the index's sort by helper threads (PRAGMA threads)
//
//     bench_history_load [RUNS]
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int Golfers = 32767;
constexpr int Scores = 20;

const char* const Tables =
    "CREATE TABLE scores(id INTEGER PRIMARY KEY, key_name BLOB NOT NULL, played_on TEXT NOT NULL,"
    " typed_date INTEGER NOT NULL, score INTEGER NOT NULL, rating REAL, slope REAL,"
    " pcc INTEGER NOT NULL DEFAULT 0, differential_tenths INTEGER, source TEXT NOT NULL,"
    " entered_at TEXT NOT NULL, corrected_at TEXT, purged_on TEXT);"
    "CREATE TABLE golfers(key_name BLOB PRIMARY KEY, digest INTEGER NOT NULL, slots BLOB NOT NULL,"
    " slot_rows BLOB NOT NULL, whs_index INTEGER, low_index INTEGER, adjustment TEXT NOT NULL DEFAULT '');";
const char* const Indexes =
    "CREATE INDEX scores_by_golfer ON scores(key_name, played_on, id);"
    "CREATE INDEX golfers_digest ON golfers(key_name, digest);";

double Ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

void Exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql, message != nullptr ? message : "?");
    std::exit(1);
  }
}

struct Way {
  const char* Name;
  bool IndexAfter;
  bool BigCache;
  bool Sorter;   // PRAGMA threads: the index's sort on every core
};

// One load into a new file; the milliseconds from open to the commit's end.
double Load(const std::string& path, const Way& way, const std::vector<std::string>& keys) {
  std::filesystem::remove(path);
  const auto start = std::chrono::steady_clock::now();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      "unix") != SQLITE_OK) {
    std::exit(1);
  }
  Exec(db, "PRAGMA journal_mode = DELETE");
  Exec(db, "PRAGMA synchronous = EXTRA");
  if (way.BigCache) Exec(db, "PRAGMA cache_size = -262144");
  if (way.Sorter) Exec(db, ("PRAGMA threads = " + std::to_string(std::thread::hardware_concurrency())).c_str());
  Exec(db, "BEGIN IMMEDIATE");
  Exec(db, Tables);
  if (!way.IndexAfter) Exec(db, Indexes);
  sqlite3_stmt* score = nullptr;
  sqlite3_stmt* golfer = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO scores(key_name, played_on, typed_date, score, rating, slope, pcc,"
                     " differential_tenths, source, entered_at) VALUES(?,?,?,?,?,?,?,?,?,?)",
                     -1, &score, nullptr);
  sqlite3_prepare_v2(db,
                     "INSERT INTO golfers(key_name, digest, slots, slot_rows, whs_index, low_index, adjustment)"
                     " VALUES(?,?,?,?,?,?,?)",
                     -1, &golfer, nullptr);
  static const char source[] = "import";
  static const char now[] = "2026-11-01 12:00:00";
  static const unsigned char slots[3 + 12 * Scores] = {};
  long long rows[Scores + 1] = {};
  char played[11];
  for (const std::string& key : keys) {
    for (int k = Scores; k >= 1; --k) {
      std::snprintf(played, sizeof played, "2026-%02d-%02d", 1 + k % 12, 1 + k);
      sqlite3_bind_blob(score, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      sqlite3_bind_text(score, 2, played, 10, SQLITE_STATIC);
      sqlite3_bind_int(score, 3, 100 + k);
      sqlite3_bind_int(score, 4, 70 + k);
      sqlite3_bind_double(score, 5, 71.1);
      sqlite3_bind_double(score, 6, 125.0);
      sqlite3_bind_int(score, 7, 0);
      sqlite3_bind_int64(score, 8, 100 + k);
      sqlite3_bind_text(score, 9, source, sizeof source - 1, SQLITE_STATIC);
      sqlite3_bind_text(score, 10, now, sizeof now - 1, SQLITE_STATIC);
      if (sqlite3_step(score) != SQLITE_DONE) std::exit(1);
      sqlite3_reset(score);
      rows[k] = sqlite3_last_insert_rowid(db);
    }
    sqlite3_bind_blob(golfer, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int64(golfer, 2, static_cast<long long>(std::hash<std::string>()(key)));
    sqlite3_bind_blob(golfer, 3, slots, sizeof slots, SQLITE_STATIC);
    sqlite3_bind_blob(golfer, 4, rows, sizeof rows, SQLITE_STATIC);
    sqlite3_bind_int(golfer, 5, 123);
    sqlite3_bind_int(golfer, 6, 110);
    sqlite3_bind_text(golfer, 7, "", 0, SQLITE_STATIC);
    if (sqlite3_step(golfer) != SQLITE_DONE) std::exit(1);
    sqlite3_reset(golfer);
  }
  sqlite3_finalize(score);
  sqlite3_finalize(golfer);
  if (way.IndexAfter) Exec(db, Indexes);
  Exec(db, "COMMIT");
  sqlite3_close(db);
  return Ms(start);
}

double CopyAndSync(const std::string& from, const std::string& to) {
  const auto start = std::chrono::steady_clock::now();
  const std::string command = "cp '" + from + "' '" + to + "' && sync '" + to + "'";
  if (std::system(command.c_str()) != 0) std::exit(1);
  const double took = Ms(start);
  std::filesystem::remove(to);
  return took;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string folder = std::filesystem::absolute("history_load.tmp").string();
  std::filesystem::create_directory(folder);
  std::mt19937 random(3);
  std::vector<std::string> keys;
  for (int n = 0; n < Golfers; ++n) {
    std::string key = "G" + std::to_string(10000 + n);
    for (int c = 0; c < 5; ++c) key += static_cast<char>('A' + random() % 10);
    key.resize(20, ' ');
    keys.push_back(key);
  }
  std::shuffle(keys.begin(), keys.end(), random);
  // A records file of the club's size for the copy.
  const std::string ran = folder + "/Scores.Ran";
  {
    std::FILE* f = std::fopen(ran.c_str(), "wb");
    std::vector<char> record(301, 'x');
    for (int n = 0; n < Golfers; ++n) std::fwrite(record.data(), 1, record.size(), f);
    std::fclose(f);
  }
  const Way ways[] = {{"index before", false, false, false},
                      {"index before + cache", false, true, false},
                      {"index after", true, false, false},
                      {"index after + cache", true, true, false},
                      {"index after + cache + sorter threads", true, true, true}};
  std::vector<double> copies;
  std::vector<std::vector<double>> loads(std::size(ways));
  for (int run = 0; run < runs; ++run) {
    copies.push_back(CopyAndSync(ran, folder + "/copy.Ran"));
    for (std::size_t w = 0; w < std::size(ways); ++w) loads[w].push_back(Load(folder + "/History.db", ways[w], keys));
  }
  const double copy = Median(copies);
  std::printf("%d golfers x %d scores (%d rows) into a new History.db, median of %d runs\n", Golfers, Scores,
              Golfers * Scores, runs);
  std::printf("  cp + sync of Scores.Ran       %7.1f ms\n", copy);
  for (std::size_t w = 0; w < std::size(ways); ++w) {
    const double ms = Median(loads[w]);
    std::printf("  bare load, %-36s %7.1f ms  %6.2fx\n", ways[w].Name, ms, ms / copy);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
