// The state record and the creation and release of its arrays.
#include "kvx/states.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "kvx/reading/state_allocation.hpp"
#include "array_shape.hpp"
#include "rt/stop.hpp"

namespace {

using file_class::states;

using kvx_test::shape;

// Sets just the counts and the ONIOM flag, so every array is still absent until kvx_allocate runs.
// n3 is passed on its own and not worked out from natom: a caller describing a real molecule must
// give 3 * natom itself, as in (3, 9) or (5, 15).
states sized(int natom, int n3, bool oniom = false) {
  states st;
  st.natom = natom;
  st.n3 = n3;
  st.ifoniom = oniom;
  return st;
}

// Text members start at their full fixed length filled with NUL characters, neither empty nor
// blank, so a comparison with "" or with spaces would fail here.
TEST(States, ANewRecordIsAllZeroWithEveryResizableArrayAbsent) {
  const states st;
  EXPECT_EQ(st.natom, 0);
  EXPECT_EQ(st.n3, 0);
  EXPECT_EQ(st.qe_reorg, 0.0);
  EXPECT_FALSE(st.ifoniom);
  EXPECT_EQ(st.ffreq, std::string(file_class::file_name_len, '\0'));
  EXPECT_EQ(st.ffreq_type, std::string(100, '\0'));
  EXPECT_EQ(st.new_pgrp, std::string(6, '\0'));
  // Fixed-size members are present and zero.
  EXPECT_EQ(shape(st.qe), "1:2");
  EXPECT_EQ(st.qe(2), 0.0);
  EXPECT_EQ(shape(st.ns), "1:8");
  EXPECT_FALSE(st.mirror(3));
  EXPECT_EQ(st.ir_name(8), std::string(3, '\0'));
  // An array that was never created reads "absent", while one created without elements reads like
  // "1:3,1:0"; the two states must not be confused.
  for (const std::string& s : {shape(st.nat), shape(st.x), shape(st.fc), shape(st.id9), shape(st.irrep),
                               shape(st.z), shape(st.iqm), shape(st.b), shape(st.tranele0), shape(st.cmr2),
                               shape(st.s_o), shape(st.s_c)})
    EXPECT_EQ(s, "absent");
}

TEST(States, AllocationSizesEachArrayFromTheRecordsOwnCounts) {
  states st = sized(3, 9);
  file_class::kvx_allocate(st);
  struct Row {
    const char* name;
    std::string got;
    const char* expected;
  };
  // Each dimension is written as lower:upper. With natom = 3 and n3 = 9, the id9 row holds 5 * 3 *
  // 3 * 3 * 3 = 405 numbers, which is 45 * natom^2, so this table grows with the square of the
  // atom count.
  const std::vector<Row> rows = {
      {"nat", shape(st.nat), "1:3"},
      {"sqtmass", shape(st.sqtmass), "1:9"},
      {"x_dip", shape(st.x_dip), "1:3,1:3"},
      {"fc", shape(st.fc), "1:9,1:9"},
      {"fcm", shape(st.fcm), "1:9,1:9"},
      {"cm", shape(st.cm), "1:9,1:9"},
      {"s", shape(st.s), "1:9,1:9"},
      // The (m, m) arrays that steps form where they need them, or never.
      {"fc0", shape(st.fc0), "absent"},
      {"cmr2", shape(st.cmr2), "absent"},
      {"s_o", shape(st.s_o), "absent"},
      {"trans_symm", shape(st.trans_symm), "absent"},
      {"c", shape(st.c), "absent"},
      {"symbol", shape(st.symbol), "1:3"},
      {"order", shape(st.order), "1:9,1:2"},
      {"lam_c", shape(st.lam_c), "1:9"},
      {"ir_idx", shape(st.ir_idx), "1:9,1:8"},
      {"bond", shape(st.bond), "1:3,1:3"},
      {"z", shape(st.z), "1:6000"},
      {"br", shape(st.br), "1:9,1:6000"},
      {"intdef", shape(st.intdef), "1:4,1:6000"},
      {"linbon", shape(st.linbon), "1:3,1:6000"},
      {"id3", shape(st.id3), "1:3,1:3,1:3"},
      {"id9", shape(st.id9), "1:5,1:3,1:3,1:3,1:3"},
      {"tdipd_x1", shape(st.tdipd_x1), "1:3,1:3,1:3"},
      {"tdipd", shape(st.tdipd), "1:3,1:9"},
      {"nacme_q0", shape(st.nacme_q0), "1:9"},
      {"tranele0", shape(st.tranele0), "1:3,1:3"},
      {"iqm without ONIOM", shape(st.iqm), "absent"},
      {"iqm3 without ONIOM", shape(st.iqm3), "absent"},
      {"bm before int_allocate", shape(st.bm), "absent"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.expected) << r.name;
}

TEST(States, AllocationStartsTheSpeciesLabelsAtAAndTheInternalCoordinatesAtZero) {
  states st = sized(2, 6);
  file_class::kvx_allocate(st);
  // Labels are padded with blanks to six characters and compared exactly, so "A" alone would not
  // match.
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(st.irrep(i), "A     ");
  for (int i = 1; i <= 6000; ++i) {
    // ASSERT leaves the test at the first wrong element; EXPECT could report up to 13 failures for
    // each of the 6000 rows.
    ASSERT_EQ(st.z(i), 0.0);
    ASSERT_EQ(st.scales(i), 0.0);
    ASSERT_EQ(st.iztype(i), 0);
    for (int k = 1; k <= 4; ++k) ASSERT_EQ(st.intdef(k, i), 0);
    for (int k = 1; k <= 6; ++k) ASSERT_EQ(st.br(k, i), 0.0);
  }
}

// Values are put at the far end of the old capacity, such as br(9, 6000), because a copy that
// stopped short or used the wrong extent would lose those first.
TEST(States, TheInternalCoordinateArraysGrowKeepingWhatTheyHold) {
  states st = sized(3, 9);
  file_class::kvx_allocate(st);
  st.z(6000) = 1.5;
  st.zd(1) = -0.5;
  st.scales(6000) = 57.0;
  st.br(9, 6000) = 2.5;
  st.iztype(6000) = 4;
  st.intdef(4, 6000) = 3;
  file_class::hold_int_coords(st, 6000);
  EXPECT_EQ(shape(st.z), "1:6000") << "room enough: nothing changes";

  // One row more doubles them; far more gives exactly that many.
  file_class::hold_int_coords(st, 6001);
  // 6001 rows exceed 6000, so the capacity doubles to 12000.
  EXPECT_EQ(shape(st.z), "1:12000");
  EXPECT_EQ(shape(st.zd), "1:12000");
  EXPECT_EQ(shape(st.scales), "1:12000");
  EXPECT_EQ(shape(st.br), "1:9,1:12000");
  EXPECT_EQ(shape(st.iztype), "1:12000");
  EXPECT_EQ(shape(st.intdef), "1:4,1:12000");
  EXPECT_EQ(shape(st.linbon), "1:3,1:6000") << "by straight chain, not by row";
  EXPECT_EQ(st.z(6000), 1.5);
  EXPECT_EQ(st.zd(1), -0.5);
  EXPECT_EQ(st.scales(6000), 57.0);
  EXPECT_EQ(st.br(9, 6000), 2.5);
  EXPECT_EQ(st.iztype(6000), 4);
  EXPECT_EQ(st.intdef(4, 6000), 3);
  // The added rows must read as zero, just as after kvx_allocate; row 6001 is the first new one
  // and row 12000 the last.
  EXPECT_EQ(st.z(6001), 0.0);
  EXPECT_EQ(st.br(1, 12000), 0.0);
  EXPECT_EQ(st.intdef(1, 12000), 0);
  // Doubling 12000 gives 24000, still short of 30000, so the capacity becomes the requested number
  // itself.
  file_class::hold_int_coords(st, 30000);
  EXPECT_EQ(shape(st.br), "1:9,1:30000");
  EXPECT_EQ(st.br(9, 6000), 2.5);
}

TEST(States, AnOniomRecordAlsoGetsItsAtomIndices) {
  states st = sized(4, 12, true);
  file_class::kvx_allocate(st);
  // iqm has one entry per atom (4) and iqm3 one per coordinate (12); both exist only when ifoniom
  // was set before the allocation.
  EXPECT_EQ(shape(st.iqm), "1:4");
  EXPECT_EQ(shape(st.iqm3), "1:12");
  file_class::dush_deallocate(st);
  EXPECT_EQ(shape(st.iqm), "absent");
  EXPECT_EQ(shape(st.iqm3), "absent");
  EXPECT_EQ(shape(st.x), "absent");
}

// A negative count is treated as zero: it yields empty arrays, not an error, and the 6000-row
// capacity does not depend on the molecule.
TEST(States, NoAtomsGiveEmptyArraysBesideTheFixedCapacities) {
  for (const int count : {0, -2}) {
    states st = sized(count, count);
    file_class::kvx_allocate(st);
    EXPECT_EQ(shape(st.x), "1:3,1:0") << count;
    EXPECT_EQ(st.fc.size(), 0) << count;
    EXPECT_EQ(st.id9.size(), 0) << count;
    EXPECT_EQ(shape(st.z), "1:6000") << count;
    EXPECT_EQ(shape(st.br), "1:0,1:6000") << count;
    file_class::dush_deallocate(st);
    EXPECT_EQ(shape(st.z), "absent") << count;
  }
}

TEST(States, EachRecordOfThePairIsSizedByItself) {
  states one = sized(3, 9);
  states two = sized(5, 15);
  file_class::kvx_allocate(one);
  file_class::kvx_allocate(two);
  EXPECT_EQ(shape(one.fc), "1:9,1:9");
  EXPECT_EQ(shape(two.fc), "1:15,1:15");
  EXPECT_EQ(shape(two.mass), "1:5");
}

TEST(States, InternalCoordinateArraysAreSizedByTheirCountAndReleasedApart) {
  states st = sized(3, 9);
  file_class::kvx_allocate(st);
  st.nr = 4;
  file_class::int_allocate(st);
  // nr = 4 is smaller than n3 = 9, and the arrays are still 9 by 9, so a small nr does not shrink
  // them.
  EXPECT_EQ(shape(st.bm), "1:9,1:9");
  EXPECT_EQ(shape(st.ga_factor), "1:9,1:9");
  EXPECT_EQ(shape(st.b), "1:9,1:9");

  file_class::dush_deallocate(st);  // leaves the internal-coordinate arrays
  EXPECT_EQ(shape(st.fc), "absent");
  EXPECT_EQ(shape(st.bm), "1:9,1:9");
  // The two releases cover separate sets of arrays, so a record that went through int_allocate
  // needs both calls to become empty.
  file_class::int_deallocate(st);
  EXPECT_EQ(shape(st.bm), "absent");
  EXPECT_EQ(shape(st.ga_factor), "absent");
}

TEST(States, TheCartesianWorkArraysGoBeforeTheInternalCoordinateResultsAndTheirInputsStay) {
  states st = sized(3, 9);
  file_class::kvx_allocate(st);
  st.nr = 4;
  file_class::int_allocate(st);
  // Formed by the steps that need them.
  for (auto* a : {&st.fc0, &st.c, &st.trans_symm, &st.cmr2, &st.s_o, &st.s_c}) a->allocate(9, 9);
  file_class::release_cartesian_work(st);
  // The list holds pointers so that the loop looks at the record's own arrays and not at copies.
  for (const auto* a : {&st.fc, &st.fc0, &st.fc1, &st.fcm, &st.fcm0, &st.fcm1, &st.c, &st.c0, &st.cm0, &st.cm1,
                        &st.trans_symm})
    EXPECT_EQ(shape(*a), "absent") << a->name();
  // What check_int_coord and the internal-coordinate result files read.
  for (const auto* a : {&st.cm, &st.s, &st.cmr2, &st.s_o, &st.s_c, &st.bm, &st.ga_factor})
    EXPECT_NE(shape(*a), "absent") << a->name();
  EXPECT_NE(shape(st.br), "absent");
  // A braced list needs a single element type, so one-dimensional arrays such as z and zd cannot
  // join the two-dimensional ones above.
  for (const auto* a : {&st.freq, &st.zptlen, &st.d_c, &st.d_sign_cart, &st.z, &st.zd}) EXPECT_NE(shape(*a), "absent") << a->name();
  file_class::release_cartesian_work(st);  // twice is once
  // The full release has to accept that fc and others are already gone and still free what was
  // left, such as cm.
  file_class::dush_deallocate(st);
  EXPECT_EQ(shape(st.cm), "absent");
}

// The ONIOM flag is set so that the release also meets iqm and iqm3 while they are absent.
TEST(States, ReleasingARecordNeverAllocatedDoesNothing) {
  states st = sized(3, 9, true);
  file_class::dush_deallocate(st);
  file_class::int_deallocate(st);
  EXPECT_EQ(shape(st.x), "absent");

  // Released twice, then created anew.
  file_class::kvx_allocate(st);
  file_class::dush_deallocate(st);
  file_class::dush_deallocate(st);
  // After a release the record counts as new again, so this call must not end in the "already
  // allocated" error.
  file_class::kvx_allocate(st);
  EXPECT_EQ(shape(st.x), "1:3,1:3");
}

TEST(States, AllocatingTwiceIsARunTimeErrorNamingTheArray) {
  states st = sized(2, 6);
  file_class::kvx_allocate(st);
  try {
    file_class::kvx_allocate(st);
    // Reached only if the second allocation returns normally; without it the test would pass when
    // nothing is thrown.
    ADD_FAILURE() << "no error";
  } catch (const rt::Termination& t) {
    EXPECT_EQ(t.status(), 2);
    EXPECT_EQ(t.message(), "Error: array 'states%nat' is already allocated");
  }

  // int_allocate refuses a repeat on its own account, naming bm, the first array it finds present.
  st.nr = 3;
  file_class::int_allocate(st);
  try {
    file_class::int_allocate(st);
    ADD_FAILURE() << "no error";
  } catch (const rt::Termination& t) {
    EXPECT_EQ(t.status(), 2);
    EXPECT_EQ(t.message(), "Error: array 'states%bm' is already allocated");
  }
}

TEST(States, SizesBeyondWhatCanBeAddressedAreARunTimeErrorBeforeAnythingIsCreated) {
  // With a 32-bit int, n3 * n3 is about 4.6e18 elements; at 8 bytes each that is about 3.7e19
  // bytes, beyond the 1.8e19 a 64-bit address can reach.
  states st = sized(INT_MAX / 3, INT_MAX);
  try {
    file_class::kvx_allocate(st);
    ADD_FAILURE() << "no error";
  } catch (const rt::Termination& t) {
    EXPECT_EQ(t.status(), 2);
    EXPECT_NE(t.message().find("too large"), std::string::npos) << t.message();
  }
  // nat needs only natom elements and could be addressed by itself, so its absence shows that the
  // sizes are checked before the first array is made and no half-built record remains.
  EXPECT_EQ(shape(st.nat), "absent");
}

// Copies are deep: a write to either record, or the release of one, must leave the other's arrays
// as they were. Code that keeps a copy of a state to compare with later depends on this.
TEST(States, ACopyCarriesItsOwnArrays) {
  states a = sized(2, 6);
  file_class::kvx_allocate(a);
  a.x(3, 2) = 1.5;
  a.irrep(1) = "B1u   ";
  a.ffreq = "g.log";

  states b = a;
  b.x(3, 2) = -4.0;
  b.irrep(1) = "Ag    ";
  EXPECT_EQ(a.x(3, 2), 1.5);
  EXPECT_EQ(a.irrep(1), "B1u   ");
  EXPECT_EQ(b.ffreq, "g.log");
  EXPECT_EQ(shape(b.fc), "1:6,1:6");

  file_class::dush_deallocate(a);
  EXPECT_EQ(shape(a.fc), "absent");
  EXPECT_EQ(b.x(3, 2), -4.0);
}

}  // namespace
