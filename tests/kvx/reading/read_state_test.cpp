// Reading a state: atoms, masses, geometry and Hessian from the files, the
// ONIOM high-layer selection, the mass weights and the first frequencies;
// and the isotope masses that replace the file's.
#include "kvx/reading/read_state.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kvx/reading/isotope.hpp"
#include "kvx/reading/oniom_index.hpp"
#include "rt/array.hpp"
#include "rt/text.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"

namespace {

using kvx_test::InDirectory;
using kvx_test::printed_and_status;
using kvx_test::wavenumber;

constexpr double bohr = 0.529177249;
constexpr double amu = 1822.88853;

// fc(a, b) = sqtmass(a) fcm(a, b) sqtmass(b) over the whole matrix, to
// rounding: the mass-weighted Hessian is the master copy of the Cartesian one.
void expect_hessians_agree(const file_class::states& st, const char* what) {
  for (int b = 1; b <= st.n3; ++b)
    for (int a = 1; a <= st.n3; ++a) {
      const double rebuilt = st.sqtmass(a) * st.fcm(a, b) * st.sqtmass(b);
      EXPECT_NEAR(rebuilt, st.fc(a, b), 1e-13 * (1.0 + std::fabs(st.fc(a, b)))) << what << " at " << a << ", " << b;
    }
}

TEST(GetHess, AGaussianLogWithItsCheckpointFileGivesAtomsGeometryAndTheMirroredHessian) {
  test_support::ScratchDir dir;
  kvx_test::copy_into(dir, kvx_test::gaussian_file("h2co_s0.log"), "h2co_s0.log");
  kvx_test::copy_into(dir, kvx_test::gaussian_file("h2co_s0.fchk"), "h2co_s0.fchk");
  const InDirectory in(dir.path());
  const file_class::states st = kvx_test::read_state("h2co_s0.log");

  ASSERT_EQ(st.natom, 4);
  const int nat[] = {6, 8, 1, 1};
  const char* symbol[] = {"C ", "O ", "H ", "H "};
  const char* sym_num[] = {" C(1)", " O(2)", " H(3)", " H(4)"};
  const double mass[] = {12.0, 15.99491, 1.007825, 1.007825};  // the log's AtmWgt line
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(st.nat(i), nat[i - 1]);
    EXPECT_EQ(st.symbol(i), symbol[i - 1]);
    EXPECT_EQ(rt::trim(st.sym_num(i)), sym_num[i - 1]);
    EXPECT_DOUBLE_EQ(st.mass(i), mass[i - 1]);
    EXPECT_DOUBLE_EQ(st.massau(i), mass[i - 1] * amu);
    for (int k = 1; k <= 3; ++k) EXPECT_DOUBLE_EQ(st.sqtmass(3 * (i - 1) + k), std::sqrt(mass[i - 1] * amu));
  }
  // The last coordinate table, in bohr.
  EXPECT_DOUBLE_EQ(st.x(3, 1), -0.528039 / bohr);
  EXPECT_DOUBLE_EQ(st.x(2, 4), -0.937793 / bohr);
  // The checkpoint file's lower triangle, mirrored.
  EXPECT_EQ(st.fc(1, 1), 1.73793334E-01);
  EXPECT_EQ(st.fc(2, 1), 5.68561058E-14);
  EXPECT_EQ(st.fc(1, 2), 5.68561058E-14);
  EXPECT_EQ(st.fc(4, 1), -5.73796483E-02);
  EXPECT_EQ(st.fc(1, 4), -5.73796483E-02);
  for (int a = 1; a <= 12; ++a)
    for (int b = 1; b <= 12; ++b) EXPECT_EQ(st.fc(a, b), st.fc(b, a));

  // The as-read copies and the mass-weighted Hessian; no copy of either
  // Hessian as read is kept, as no result reads one.
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(st.mass0(i), st.mass(i));
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(st.x0(k, i), st.x(k, i));
  }
  EXPECT_FALSE(st.fc0.allocated());
  EXPECT_FALSE(st.fcm0.allocated());
  expect_hessians_agree(st, "as read");
}

TEST(GetHess, TheFirstFrequenciesAreThoseNWChemPrintedForItsUnprojectedHessian) {
  // The Gaussian fixture carries NWChem's own unprojected Hessian (h2co_s0.hess)
  // and masses; NWChem printed these frequencies for it, before projecting,
  // in its table of derivative dipole moments (cm-1, three decimals). The
  // six lowest are not zero and the lowest is imaginary (negative).
  const double nwchem[12] = {-2.092, -1.558, -1.075, 3.678,    5.013,    5.535,
                             1198.451, 1279.564, 1563.079, 1849.947, 2916.627, 2967.653};
  test_support::ScratchDir dir;
  kvx_test::copy_into(dir, kvx_test::gaussian_file("h2co_s0.log"), "h2co_s0.log");
  kvx_test::copy_into(dir, kvx_test::gaussian_file("h2co_s0.fchk"), "h2co_s0.fchk");
  const InDirectory in(dir.path());
  const file_class::states st = kvx_test::read_state("h2co_s0.log");
  for (int i = 1; i <= 12; ++i) EXPECT_NEAR(wavenumber(st.freq0(i)), nwchem[i - 1], 0.006) << "mode " << i;
}

// A Gaussian ONIOM frequency log of 50 atoms whose high layer is atoms 3, 7
// and 12, and its checkpoint file, whose force constant between axis k of
// atom a and axis l of atom b is 1000 max(a, b) + min(a, b) where k = l and
// 0 where not, so that every element names its atoms and its axes. (A
// Hessian whose atom blocks are multiples of the unit matrix gives the same
// forces whichever way the molecule is turned, as the Hessian of a geometry
// must: the state set-up refuses one that does not fit its geometry.)
void write_oniom_pair(const test_support::ScratchDir& dir) {
  const int n = 50;
  std::string log =
      " Entering Gaussian System, Link 0=g16\n"
      " ******************************************\n"
      " Gaussian 16:  ES64L-G16RevC.01  3-Jul-2019\n"
      " ******************************************\n"
      " #p oniom(b3lyp/6-31g(d):uff) freq\n"
      "\n"
      " Symbolic Z-matrix:\n"
      " Charge =  0 Multiplicity = 1 for low   level calculation on real  system.\n"
      " Charge =  0 Multiplicity = 1 for high  level calculation on model system.\n"
      " Charge =  0 Multiplicity = 1 for low   level calculation on model system.\n";
  char buf[200];
  auto atomic_number = [](int i) { return 1 + i % 9; };
  for (int i = 1; i <= n; ++i) {
    const bool high = i == 3 || i == 7 || i == 12;
    std::snprintf(buf, sizeof buf, " C-CA--0.1             0 %11.6f %11.6f %11.6f %s\n", 0.1 * i, 0.2 * i, 0.3 * i,
                  high ? "H" : "L");
    log += buf;
  }
  log += "\n NAtoms=     50 NQM=        3 NQMF=       0 NMMI=      0 NMMIF=      0\n";
  for (int first = 1; first <= n; first += 10) {
    log += " AtmWgt=";
    for (int i = first; i < first + 10; ++i) {
      std::snprintf(buf, sizeof buf, "%12.7f", 1.0 + i);
      log += buf;
    }
    log += "\n";
  }
  log += "                         Standard orientation:\n"
         " ---------------------------------------------------------------------\n"
         " Center     Atomic      Atomic             Coordinates (Angstroms)\n"
         " Number     Number       Type             X           Y           Z\n"
         " ---------------------------------------------------------------------\n";
  for (int i = 1; i <= n; ++i) {
    std::snprintf(buf, sizeof buf, "%7d%11d%12d    %12.6f%12.6f%12.6f\n", i, atomic_number(i), 0, 0.1 * i, 0.2 * i,
                  0.3 * i);
    log += buf;
  }
  // A whole log ends with its termination line (one without it is cut, and
  // says so when it is read).
  log += " ---------------------------------------------------------------------\n"
         " Normal termination of Gaussian 16 at Wed Jul  3 12:00:00 2019.\n";
  dir.write("oniom.log", log);

  std::string fchk = "ONIOM test\nFreq      RB3LYP\n";
  fchk += "Number of atoms                            I               50\n";
  // The whole system's atoms, as in the log's table (bohr, Gaussian's
  // constant), six numbers and five coordinates a line.
  fchk += "Atomic numbers                             I   N=          50\n";
  for (int i = 1; i <= n; ++i) {
    std::snprintf(buf, sizeof buf, "%12d", atomic_number(i));
    fchk += buf;
    if (i % 6 == 0 || i == n) fchk += "\n";
  }
  fchk += "Current cartesian coordinates              R   N=         150\n";
  for (int k = 1; k <= 3 * n; ++k) {
    const int i = (k - 1) / 3 + 1;
    std::snprintf(buf, sizeof buf, "%16.8E", 0.1 * ((k - 1) % 3 + 1) * i / 0.52917721092);
    fchk += buf;
    if (k % 5 == 0 || k == 3 * n) fchk += "\n";
  }
  const int n3 = 3 * n;
  std::snprintf(buf, sizeof buf, "Cartesian Force Constants                  R   N=%12d\n", n3 * (n3 + 1) / 2);
  fchk += buf;
  int on_line = 0;
  for (int i = 1; i <= n3; ++i)
    for (int j = 1; j <= i; ++j) {
      const int a = (i - 1) / 3 + 1, b = (j - 1) / 3 + 1;
      std::snprintf(buf, sizeof buf, "%16.8E", (i - j) % 3 == 0 ? 1000.0 * a + b : 0.0);
      fchk += buf;
      if (++on_line == 5) {
        fchk += "\n";
        on_line = 0;
      }
    }
  fchk += "\n";
  dir.write("oniom.fchk", fchk);
}

TEST(GetHess, AnOniomStateKeepsItsHighLayerAtomsAndTheBlockOfTheHessianThatCouplesThem) {
  test_support::ScratchDir dir;
  write_oniom_pair(dir);
  const InDirectory in(dir.path());
  file_class::states st;
  const auto [out, status] = printed_and_status([&] { st = kvx_test::read_state("oniom.log"); });
  ASSERT_EQ(status, -1) << out;
  ASSERT_TRUE(st.ifoniom);
  EXPECT_EQ(st.natom, 3);
  EXPECT_EQ(st.nqmmm, 50);
  ASSERT_EQ(st.n3, 9);

  const int high[] = {3, 7, 12};
  const int rows[] = {7, 8, 9, 19, 20, 21, 34, 35, 36};
  for (int i = 1; i <= 3; ++i) {
    const int j = high[i - 1];
    EXPECT_EQ(st.iqm(i), j);
    EXPECT_EQ(st.nat(i), 1 + j % 9) << "atom " << i;
    EXPECT_DOUBLE_EQ(st.mass(i), 1.0 + j) << "atom " << i;
    EXPECT_DOUBLE_EQ(st.x(1, i), 0.1 * j / bohr) << "atom " << i;
    EXPECT_DOUBLE_EQ(st.x(3, i), 0.3 * j / bohr) << "atom " << i;
  }
  for (int a = 1; a <= 9; ++a) {
    EXPECT_EQ(st.iqm3(a), rows[a - 1]);
    for (int b = 1; b <= 9; ++b) {
      const int r = (std::max(rows[a - 1], rows[b - 1]) - 1) / 3 + 1;
      const int c = (std::min(rows[a - 1], rows[b - 1]) - 1) / 3 + 1;
      const bool same_axis = (rows[a - 1] - rows[b - 1]) % 3 == 0;
      EXPECT_EQ(st.fc(a, b), same_axis ? 1000.0 * r + c : 0.0) << a << ", " << b;
    }
  }
  expect_hessians_agree(st, "ONIOM block");
}

// The isotope step on the NWChem formaldehyde ground state (atoms C, O, H, H).
class GetIsotope : public testing::Test {
protected:
  static void SetUpTestSuite() { read_ = new file_class::states(kvx_test::read_state(kvx_test::nwchem_file("h2co_s0.out"))); }
  static void TearDownTestSuite() {
    delete read_;
    read_ = nullptr;
  }
  static file_class::states* read_;
};
file_class::states* GetIsotope::read_ = nullptr;

TEST_F(GetIsotope, ElementMassesWinOverAtomMassesAndOnlyPositiveEntriesCount) {
  struct Entry {
    int index;
    double mass;
  };
  struct Row {
    const char* what;
    std::vector<Entry> per_atom, per_element;
    double expected[4];
  };
  const double c = 12.0, o = read_->mass(2), h = read_->mass(3);
  const std::vector<Row> rows = {
      {"both lists at their defaults", {}, {}, {c, o, h, h}},
      {"deuterium for every hydrogen", {}, {{1, 2.014}}, {c, o, 2.014, 2.014}},
      {"one atom", {{4, 2.014}}, {}, {c, o, h, 2.014}},
      {"an atom named in both lists takes the element's mass", {{1, 13.0}}, {{6, 12.5}}, {12.5, o, h, h}},
      {"zero and negative entries change nothing", {{3, 0.0}, {2, -5.0}}, {{8, 0.0}}, {c, o, h, h}},
      {"an element absent from the molecule", {}, {{9, 19.0}}, {c, o, h, h}},
  };
  for (const Row& row : rows) {
    file_class::states st = *read_;
    rt::Array<double, 1> mass_atom("mass_atom", 1500), mass_type("mass_type", 1500);
    mass_atom.fill(-1.0);
    mass_type.fill(-1.0);
    for (const Entry& e : row.per_atom) mass_atom(e.index) = e.mass;
    for (const Entry& e : row.per_element) mass_type(e.index) = e.mass;
    file_class::get_isotope(st, 1500, mass_atom, mass_type);
    for (int i = 1; i <= 4; ++i) {
      EXPECT_EQ(st.mass(i), row.expected[i - 1]) << row.what << ", atom " << i;
      EXPECT_EQ(st.massau(i), row.expected[i - 1] * amu) << row.what << ", atom " << i;
      EXPECT_EQ(st.sqtmass(3 * i), std::sqrt(row.expected[i - 1] * amu)) << row.what << ", atom " << i;
      EXPECT_EQ(st.mass0(i), read_->mass(i)) << row.what << ": the masses as read stay";
    }
    expect_hessians_agree(st, row.what);
    for (int a = 1; a <= 12; ++a) {
      EXPECT_EQ(st.fc(a, a), read_->fc(a, a)) << row.what;
      EXPECT_EQ(st.freq0(a), read_->freq0(a)) << row.what;
    }
  }
}

TEST_F(GetIsotope, AMoleculeLongerThanThePerAtomListKeepsTheMassesOfTheAtomsBeyondIt) {
  // Lists of two entries for four atoms: atoms 3 and 4 have no entry.
  file_class::states st = *read_;
  rt::Array<double, 1> mass_atom("mass_atom", 2), mass_type("mass_type", 2);
  mass_atom.fill(5.0);
  mass_type.fill(-1.0);
  const auto [out, status] = printed_and_status([&] { file_class::get_isotope(st, 2, mass_atom, mass_type); });
  ASSERT_EQ(status, -1) << out;
  EXPECT_EQ(st.mass(1), 5.0);
  EXPECT_EQ(st.mass(2), 5.0);
  EXPECT_EQ(st.mass(3), read_->mass(3));
  EXPECT_EQ(st.mass(4), read_->mass(4));
  // Only elements 1 and 2 can be listed: hydrogen takes its entry.
  mass_atom.fill(-1.0);
  mass_type(1) = 2.014;
  file_class::get_isotope(st, 2, mass_atom, mass_type);
  EXPECT_EQ(st.mass(3), 2.014);
}

}  // namespace
