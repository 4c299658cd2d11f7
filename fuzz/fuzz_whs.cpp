// Records made from the input: wherever the quick arithmetic of the WHS
// index covers a record, it gives what the wide arithmetic gives, found or
// not and the same tenths; and the index itself is the wide one.
#include <cstdint>
#include <string>

#include "fuzz_common.h"
#include "handicap/whs.h"
#include "whs_cases.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WhsCaseBytes in = {data, size, 0};
  do {
    const GolferRecord record = WhsCaseRecord(in);
    int wide = 0, quick = 0, index = 0;
    bool covered = false;
    const bool wideFound = WhsHandicapIndexWide(record, wide);
    const bool quickFound = WhsHandicapIndexQuick(record, quick, covered);
    const bool found = WhsHandicapIndex(record, index);
    FUZZ_CHECK(found == wideFound && (!found || index == wide), "the index is not the wide one");
    if (covered) {
      FUZZ_CHECK(quickFound == wideFound, "the quick way finds an index the wide one does not, or the reverse");
      FUZZ_CHECK(!quickFound || quick == wide,
                 "quick " + std::to_string(quick) + " tenths, wide " + std::to_string(wide));
    }
  } while (in.Pos < in.Size);
  return 0;
}
