// Every finite float through the real form and back: the form is read with
// the real entry and the float that comes back is shown again. Prints each
// float whose second showing differs from the first, and the totals.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/forms.h"

int main() {
  unsigned threads = std::thread::hardware_concurrency();
  if (threads == 0) threads = 4;
  std::mutex out;
  std::vector<uint64_t> differ(threads, 0), finite(threads, 0);
  std::vector<std::thread> pool;
  const uint64_t all = uint64_t{1} << 32;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      for (uint64_t u = all * t / threads; u < all * (t + 1) / threads; ++u) {
        uint32_t bits = static_cast<uint32_t>(u);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (!std::isfinite(f)) continue;
        ++finite[t];
        std::string shown = RealDigits(f);
        float back = 0.0f;
        EntryResult r = ConvertReal(shown, back);
        if (r == EntryResult::Ok && RealDigits(back) == shown) continue;
        ++differ[t];
        std::lock_guard<std::mutex> lock(out);
        std::printf("%08x %s -> %s\n", bits, shown.c_str(), r == EntryResult::Ok ? RealDigits(back).c_str() : "refused");
      }
    });
  }
  for (std::thread& th : pool) th.join();
  uint64_t d = 0, n = 0;
  for (unsigned t = 0; t < threads; ++t) {
    d += differ[t];
    n += finite[t];
  }
  std::printf("%llu finite floats, %llu whose real form does not read back to itself\n",
              static_cast<unsigned long long>(n), static_cast<unsigned long long>(d));
  return 0;
}
