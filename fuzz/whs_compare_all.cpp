// Not a fuzzer: RECORDS (default 8 million) records of whs_cases.h from a
// seeded generator, on every core, each through the quick and the wide
// arithmetic of the WHS index, and each slot's differential against the
// reference of whs_reference.h. Prints how many records the quick way
// covered, how many had an index, the first few that differ and the totals;
// fails on any.
//   whs_compare_all [RECORDS [SEED]]
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>

#include "every_core.h"
#include "handicap/whs.h"
#include "whs_cases.h"

int main(int argc, char** argv) {
  const uint64_t records = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 8000000;
  const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  std::mutex out;
  std::atomic<uint64_t> covered{0}, found{0}, differ{0};
  OnEveryCore(records, [&](unsigned t, uint64_t begin, uint64_t end) {
    std::mt19937_64 random(seed * 1000003 + t);
    uint8_t bytes[512];
    uint64_t myCovered = 0, myFound = 0;
    for (uint64_t r = begin; r < end; ++r) {
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
      WhsCaseBytes in = {bytes, sizeof bytes, 0};
      const GolferRecord record = WhsCaseRecord(in);
      const WhsWays ways = CompareWhsWays(record);
      const std::string slot = WhsSlotsAgainstReference(record, in);
      myFound += ways.WideFound;
      myCovered += ways.Covered;
      if (ways.Agree() && slot.empty()) continue;
      if (++differ > 20) continue;
      std::lock_guard<std::mutex> lock(out);
      if (!ways.Agree()) {
        std::printf("record %llu: quick %d %d, wide %d %d\n", static_cast<unsigned long long>(r), ways.QuickFound,
                    ways.Quick, ways.WideFound, ways.Wide);
      }
      if (!slot.empty()) std::printf("record %llu: %s\n", static_cast<unsigned long long>(r), slot.c_str());
    }
    covered += myCovered;
    found += myFound;
  });
  std::printf("%llu records (seed %llu): %llu covered by the quick way, %llu with an index, %llu differ\n",
              static_cast<unsigned long long>(records), static_cast<unsigned long long>(seed),
              static_cast<unsigned long long>(covered.load()), static_cast<unsigned long long>(found.load()),
              static_cast<unsigned long long>(differ.load()));
  return differ == 0 ? 0 : 1;
}
