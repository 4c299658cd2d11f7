// Esc at a typed answer comes back as the one Esc character. Where that
// answer would be stored as a new golfer's key name, date or name, the entry
// is given up instead: a golfer keyed by a control byte could never be looked
// up by typing its key name.
#include <string>

#include "harness.h"
#include "screens/screens.h"

namespace {

class TypedEscapeTest : public ProgramTest {};

TEST_F(TypedEscapeTest, EscAtANewGolfersLinesStoresNothing) {
  // What is typed before the Esc: nothing, the key name, then the date, then
  // the last name.
  const char* const before[] = {"", "NEWB\r", "NEWB\r06-15-24\r", "NEWB\r06-15-24\rNew\r"};
  for (const char* typed : before) {
    SCOPED_TRACE(typed);
    WriteScoresFile({MakeGolfer("SMITH", "Smith", "John")});
    BuildKeyIndex();
    // Enter starts the entry; after the Esc, Esc on the opening screen.
    HeadlessType(std::string("\r") + typed + "\x1b\x1b");
    EXPECT_TRUE(Run([] { AddGolfers(CurrentRecord); }));
    EXPECT_EQ(RecordCount, 1);
    CloseScoresFile();
    EXPECT_EQ(ReadScoresFile().size(), 1u);
  }
}

}  // namespace
