// The report's listing of a state's internal coordinates, and the shorter
// listing without B rows, against text written by hand from the record
// layouts.
#include <gtest/gtest.h>

#include <string>

#include "int_coord_fixtures.hpp"
#include "kvx/internal/print_int_coord.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"

namespace print_int_coord_test {
namespace {

const std::string rule(80, '-');

// What a listing writes into a file of its own.
template <class F>
std::string listing(F&& write) {
  test_support::ScratchDir dir;
  const int unit = rt::get_free_fid();
  rt::open_write(unit, dir.file("listing"), rt::WriteMode::replace);
  write(unit);
  rt::close(unit);
  return dir.read("listing");
}

TEST(PrintIntCoord, ListsWaterAsTheRecordLayoutSays) {
  // By hand: O-H = sqrt(0.7572^2 + 0.5865^2) = 0.95778 A; H-O-H =
  // 2 atan(0.7572 / 0.5865) = 104.4798 degrees; a stretch row is the unit
  // vector from the second atom to the first (+ at the first atom, - at the
  // second), the bend row (cos rij - rkj) / (d sin) at H2, its mirror at H3
  // and minus their sum at O. The x entries are zeros, negative where the
  // arithmetic makes them so: -rij at the second atom of a stretch, cos(phi)
  // (negative) times 0 in the bend.
  const file_class::states st = kvx_test::int_coord_state(kvx_test::water);
  const std::string want =
      rule + "\n"
      "  ! The information of internal coordinates\n"
      "  nber bond                    =         2\n"
      "  nber proper bend             =         1\n"
      "  nber linear bend             =         0\n"
      "  nber proper torsion          =         0\n"
      "  nber improper torsion        =         0\n"
      "  nber improper torsion linear =         0\n"
      "  nber tot redundant int       =         3\n"
      "  1. normal bond\n"
      "     1     1    0.9578  Ang    O(1) -    H(2) |   0.0000 -0.7906  0.6124 -0.0000  0.7906 -0.6124\n"
      "     2     2    0.9578  Ang    O(1) -    H(3) |   0.0000  0.7906  0.6124 -0.0000 -0.7906 -0.6124\n"
      "  2. linear angle\n"
      "  3. normal angle\n"
      "     3     1  104.4798  Ang    H(2) -    O(1) -    H(3) |  -0.0000  0.6394  0.8254  0.0000 -0.0000 -1.6509"
      " -0.0000 -0.6394  0.8254\n"
      "  4. proper torsion angle\n"
      "  5. improper torsion angle\n"
      "  6. torsion about linear bend\n" +
      rule + "\n";
  EXPECT_EQ(listing([&](int unit) { kvx::print_int_coord(st, unit); }), want);
}

// A record of four atoms A(1)..D(4) holding the coordinates of the given
// types, values and B entries written into it by hand.
struct HandRecord {
  file_class::states st;
  HandRecord() {
    st.natom = 4;
    st.n3 = 12;
    file_class::kvx_allocate(st);
    const char* labels[] = {"    A(1)", "    B(2)", "    C(3)", "    D(4)"};
    for (int a = 1; a <= 4; ++a) st.sym_num(a) = rt::fit(labels[a - 1], file_class::sym_num_len);
  }
  void add(int type, std::array<int, 4> atoms, double z) {
    const int r = ++st.nr;
    st.iztype(r) = type;
    st.z(r) = z;
    for (int p = 1; p <= 4; ++p) st.intdef(p, r) = atoms[p - 1];
    for (int k = 1; k <= 12; ++k) st.br(k, r) = 0.01 * k + r;
  }
};

TEST(PrintIntCoord, NumbersRowsInTheListAndInTheirTableAndPrintsAnglesInDegrees) {
  // Kinds 1, 3, 1, 3 then a torsion of -60 degrees: table 1 holds rows (1, 1)
  // and (3, 2), table 3 rows (2, 1) and (4, 2); a right angle prints 90.0000.
  HandRecord h;
  const double pi = 3.141592653589793;
  h.add(1, {1, 2, 0, 0}, 1.5);
  h.add(3, {1, 2, 3, 0}, pi / 2.0);
  h.add(1, {2, 3, 0, 0}, 1.25);
  h.add(3, {2, 3, 4, 0}, 2.0 * pi / 3.0);
  h.add(4, {1, 2, 3, 4}, -pi / 3.0);
  h.st.nb = 2;
  h.st.na = 2;
  h.st.nt = 1;
  const std::string want =
      rule + "\n"
      "  ! The information of internal coordinates\n"
      "  nber bond                    =         2\n"
      "  nber proper bend             =         2\n"
      "  nber linear bend             =         0\n"
      "  nber proper torsion          =         1\n"
      "  nber improper torsion        =         0\n"
      "  nber improper torsion linear =         0\n"
      "  nber tot redundant int       =         5\n"
      "  1. normal bond\n"
      "     1     1    1.5000  Ang    A(1) -    B(2) |   1.0100  1.0200  1.0300  1.0400  1.0500  1.0600\n"
      "     3     2    1.2500  Ang    B(2) -    C(3) |   3.0400  3.0500  3.0600  3.0700  3.0800  3.0900\n"
      "  2. linear angle\n"
      "  3. normal angle\n"
      "     2     1   90.0000  Ang    A(1) -    B(2) -    C(3) |   2.0100  2.0200  2.0300  2.0400  2.0500  2.0600"
      "  2.0700  2.0800  2.0900\n"
      "     4     2  120.0000  Ang    B(2) -    C(3) -    D(4) |   4.0400  4.0500  4.0600  4.0700  4.0800  4.0900"
      "  4.1000  4.1100  4.1200\n"
      "  4. proper torsion angle\n"
      "     5     1  -60.0000  Deg    A(1) -    B(2) -    C(3) -    D(4) |   5.0100  5.0200  5.0300  5.0400  5.0500"
      "  5.0600  5.0700  5.0800  5.0900  5.1000  5.1100  5.1200\n"
      "  5. improper torsion angle\n"
      "  6. torsion about linear bend\n" +
      rule + "\n";
  EXPECT_EQ(listing([&](int unit) { kvx::print_int_coord(h.st, unit); }), want);
}

TEST(PrintIntCoord, ALinearBendWithAReferenceAtomListsItFourthWithItsBEntries) {
  // Two linear bends of the chain A-B-C: the first along (1, 1, 0) (fourth
  // atom 0: three atoms, nine entries), the second with its planes through
  // D (four atoms, twelve entries, as a torsion's row but in Ang).
  HandRecord h;
  const double pi = 3.141592653589793;
  h.add(2, {1, 2, 3, 0}, pi);
  h.add(2, {1, 2, 3, 4}, pi);
  h.st.nl = 2;
  const std::string listed = listing([&](int unit) { kvx::print_int_coord(h.st, unit); });
  const std::string want =
      "  2. linear angle\n"
      "     1     1  180.0000  Ang    A(1) -    B(2) -    C(3) |   1.0100  1.0200  1.0300  1.0400  1.0500  1.0600"
      "  1.0700  1.0800  1.0900\n"
      "     2     2  180.0000  Ang    A(1) -    B(2) -    C(3) -    D(4) |   2.0100  2.0200  2.0300  2.0400  2.0500"
      "  2.0600  2.0700  2.0800  2.0900  2.1000  2.1100  2.1200\n"
      "  3. normal angle\n";
  EXPECT_NE(listed.find(want), std::string::npos) << listed;
}

TEST(WriteBond, ListsWithoutCountsAndBRowsAndStopsAfterTheTitleWithoutCoordinates) {
  HandRecord h;
  const double pi = 3.141592653589793;
  h.add(1, {1, 2, 0, 0}, 1.5);
  h.add(2, {1, 2, 3, 0}, pi);
  h.add(6, {1, 2, 3, 4}, pi / 4.0);
  const std::string want =
      rule + "\n"
      "  The information of internal coordinates\n"
      "  normal bond\n"
      "     1     1    1.50000  Ang    A(1)  -    B(2)\n"
      "  linear angle\n"
      "     2     1  180.00000  Deg    A(1)  -    B(2)  -    C(3)\n"
      "  normal angle\n"
      "  proper torsion angle\n"
      "  improper torsion angle\n"
      "  torsion about lin bend\n"
      "     3     1   45.00000  Deg    A(1)  -    B(2)  -    C(3)  -    D(4)\n" +
      rule + "\n";
  EXPECT_EQ(listing([&](int unit) { kvx::write_bond(unit, 4, h.st.sym_num, 3, h.st.intdef, h.st.iztype, h.st.z); }),
            want);
  const std::string title_only = rule + "\n  The information of internal coordinates\n";
  EXPECT_EQ(listing([&](int unit) { kvx::write_bond(unit, 4, h.st.sym_num, 0, h.st.intdef, h.st.iztype, h.st.z); }),
            title_only);
  EXPECT_EQ(listing([&](int unit) { kvx::write_bond(unit, 0, h.st.sym_num, 3, h.st.intdef, h.st.iztype, h.st.z); }),
            title_only);
}

}  // namespace
}  // namespace print_int_coord_test
