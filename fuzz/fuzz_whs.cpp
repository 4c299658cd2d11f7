// Records made from the input: wherever the quick arithmetic of the WHS
// index covers a record, it gives what the wide arithmetic gives, found or
// not and the same tenths; the index itself is the wide one; and each
// slot's differential is the one the reference finds on the decimals.
#include <cstdint>
#include <string>

#include "fuzz_common.h"
#include "handicap/whs.h"
#include "whs_cases.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WhsCaseBytes in = {data, size, 0};
  do {
    const GolferRecord record = WhsCaseRecord(in);
    const WhsWays ways = CompareWhsWays(record);
    int index = 0;
    const bool found = WhsHandicapIndex(record, index);
    FUZZ_CHECK(found == ways.WideFound && (!found || index == ways.Wide), "the index is not the wide one");
    FUZZ_CHECK(ways.Agree(), "quick " + std::string(ways.QuickFound ? "" : "no index ") + std::to_string(ways.Quick) +
                                 " tenths, wide " + std::string(ways.WideFound ? "" : "no index ") +
                                 std::to_string(ways.Wide));
    const std::string slot = WhsSlotsAgainstReference(record, in);
    FUZZ_CHECK(slot.empty(), slot);
  } while (in.Pos < in.Size);
  return 0;
}
