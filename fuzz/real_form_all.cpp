// Every one of the 2^32 floats (NaNs and infinities too) through the real
// form, with and without its blanks, compared with the reference form, on
// every core; then every 16-bit whole number through the whole-number forms.
// Prints the first few values whose forms differ, and the totals; fails on
// any.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "console/forms.h"
#include "every_core.h"
#include "real_form_reference.h"

int main() {
  std::mutex out;
  std::atomic<uint64_t> differ{0};
  const uint64_t all = uint64_t{1} << 32;
  OnEveryCore(all, [&](unsigned, uint64_t begin, uint64_t end) {
    for (uint64_t u = begin; u < end; ++u) {
      uint32_t bits = static_cast<uint32_t>(u);
      float f;
      std::memcpy(&f, &bits, sizeof f);
      std::string shown = RealDigits(f);
      std::string expected = ReferenceRealDigits(f);
      std::string delim;
      AddDelimReal(delim, f);
      if (shown == expected && delim == expected + "," && RealForm(f) == ReferenceRealForm(expected)) continue;
      if (++differ > 20) continue;
      std::lock_guard<std::mutex> lock(out);
      std::printf("%08x %s, reference %s\n", bits, shown.c_str(), expected.c_str());
    }
  });
  std::printf("%llu floats, %llu whose real form differs from the reference\n",
              static_cast<unsigned long long>(all), static_cast<unsigned long long>(differ.load()));
  int wholeDiffer = 0;
  for (int v = -32768; v <= 32767; ++v) {
    int16_t w = static_cast<int16_t>(v);
    std::string text = ReferenceWholeText(w);
    std::string delim;
    AddDelimWhole(delim, w);
    if (WholeToText(w) == text && WholeForm(w) == text + " " && delim == (v < 0 ? text : text.substr(1)) + ",") continue;
    if (++wholeDiffer <= 20) std::printf("%d %s, reference %s\n", v, WholeForm(w).c_str(), text.c_str());
  }
  std::printf("65536 whole numbers, %d whose forms differ from the reference\n", wholeDiffer);
  return differ == 0 && wholeDiffer == 0 ? 0 : 1;
}
