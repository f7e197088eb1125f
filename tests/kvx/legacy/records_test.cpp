// The package's process-wide records as they stand at start-up, and the reset
// that tests rely on.
#include <gtest/gtest.h>

#include "kvx/legacy/records.hpp"
#include "legacy_fixtures.hpp"

namespace {

using legacy_test::LegacyTest;

TEST_F(LegacyTest, RecordsHoldTheStartUpTablesAndFactors) {
  const legacy::Records& rec = legacy::records();
  const struct {
    int z;
    const char* symbol;
  } symbols[] = {{-1, "X "}, {0, "0 "}, {1, "H "}, {6, "C "}, {17, "Cl"}, {79, "Au"}, {103, "Lr"}};
  // The table also has entries below hydrogen, at 0 and -1, and one-letter symbols are padded to
  // two characters.
  for (const auto& s : symbols) EXPECT_EQ(rec.atsym(s.z), s.symbol) << s.z;
  // The package's table ends at lawrencium.
  EXPECT_EQ(rec.atsym.ubound(1), 103);
  // This is the double value, not the single-precision one that Races2Job converts its geometries
  // with.
  EXPECT_EQ(rec.cons.au2ang, 0.529177249);
  EXPECT_EQ(rec.cons.au2cm, 219474.6307);
  EXPECT_EQ(rec.cons.amu2au, 1822.88853);
  EXPECT_EQ(rec.nread, 0);
  EXPECT_EQ(rec.symtr.nptg, 0);
  EXPECT_EQ(rec.symtr.nr, 0);
  EXPECT_EQ(rec.iswap, 0);
}

TEST_F(LegacyTest, ResetRecordsUndoesWhatARunLeft) {
  legacy::Records& rec = legacy::records();
  // The fields cover plain counters, an array element, a character and a conversion factor. The
  // reference taken above is read again after the reset, so the records must be restored in place.
  rec.nread = 5;
  rec.symtr.nptg = 4;
  rec.symtr.istr(8, 420) = -3;
  rec.pr_digit = '*';
  rec.cons.amu2au = 0;
  legacy::reset_records();
  EXPECT_EQ(rec.nread, 0);
  EXPECT_EQ(rec.symtr.nptg, 0);
  EXPECT_EQ(rec.symtr.istr(8, 420), 0);
  EXPECT_EQ(rec.pr_digit, '7');
  EXPECT_EQ(rec.cons.amu2au, 1822.88853);
}

}  // namespace
