// Every finite float through the real form and back: the form is read with
// the real entry and the float that comes back is shown again. Prints each
// float whose second showing differs from the first, and the totals.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "console/forms.h"
#include "every_core.h"

int main() {
  std::mutex out;
  std::atomic<uint64_t> differ{0}, finite{0};
  OnEveryCore(uint64_t{1} << 32, [&](unsigned, uint64_t begin, uint64_t end) {
    uint64_t myFinite = 0;
    for (uint64_t u = begin; u < end; ++u) {
      uint32_t bits = static_cast<uint32_t>(u);
      float f;
      std::memcpy(&f, &bits, sizeof f);
      if (!std::isfinite(f)) continue;
      ++myFinite;
      std::string shown = RealDigits(f);
      float back = 0.0f;
      EntryResult r = ConvertReal(shown, back);
      if (r == EntryResult::Ok && RealDigits(back) == shown) continue;
      ++differ;
      std::lock_guard<std::mutex> lock(out);
      std::printf("%08x %s -> %s\n", bits, shown.c_str(), r == EntryResult::Ok ? RealDigits(back).c_str() : "refused");
    }
    finite += myFinite;
  });
  std::printf("%llu finite floats, %llu whose real form does not read back to itself\n",
              static_cast<unsigned long long>(finite.load()), static_cast<unsigned long long>(differ.load()));
  return 0;
}
