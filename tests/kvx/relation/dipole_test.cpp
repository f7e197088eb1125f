// The transition-dipole derivatives of a state: reading and checking the
// dipole file, bringing the derivatives into the state's frame, their
// projection onto the normal modes and the dipole file kvx.cart.dip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "coupling_fixtures.hpp"
#include "kvx/reading/get_tdipd.hpp"
#include "kvx/state/inertial_frame.hpp"
#include "kvx/relation/proj_dip.hpp"
#include "kvx/output/write_tdipd.hpp"
#include "rt/array.hpp"
#include "rt/text.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"

namespace dipole_test {
namespace {

using kvx_test::printed_and_status;

std::string dipole_file(const std::string& name) { return std::string(KVX_DIPOLE_DATA) + "/" + name; }

// The formaldehyde ground state as read from NWChem's output, with the
// dipole file it is to read.
file_class::states s0_state(const std::string& ftdipd) {
  file_class::states st = kvx_test::read_state(kvx_test::nwchem_file("h2co_s0.out"));
  st.ftdipd = rt::fit(ftdipd, file_class::file_name_len);
  return st;
}

TEST(GetTdipd, ReadsTheFileInItsOwnFrameAndFlagsTheStateWhoseGeometryItHolds) {
  struct Row {
    const char* file;
    bool ifdip;
  };
  const std::vector<Row> rows = {
      {"h2co_s0_tdipd.out", true},
      {"h2co_s0_tdipd_moved.out", true},  // the same geometry, turned and moved
      {"h2co_cation_tdipd.out", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    file_class::states st = s0_state(dipole_file(row.file));
    const rt::Array<double, 2> x = st.x;
    kvx::get_tdipd(st);
    EXPECT_EQ(st.ifdip, row.ifdip);
    EXPECT_EQ(rt::trim(st.ftdipd_type), "NUMFORCE");
    EXPECT_EQ(rt::trim(st.ftdipd_version), "2.1");
    for (int a = 1; a <= 4; ++a)
      for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(st.x(k, a), x(k, a)) << "the test changes nothing but ifdip";
        for (int c = 1; c <= 3; ++c) EXPECT_EQ(st.tdipd_x(c, k, a), st.tdipd_x0(c, k, a));
      }
  }
  // As the file prints them: NWChem's derivatives in its own frame.
  file_class::states st = s0_state(dipole_file("h2co_s0_tdipd.out"));
  kvx::get_tdipd(st);
  EXPECT_EQ(st.dip0(1), 0.1);
  EXPECT_EQ(st.dip0(3), 0.3);
  EXPECT_EQ(st.x_dip(3, 1), -0.997848265393);
  EXPECT_EQ(st.tdipd_x(1, 1, 1), 0.182976951);     // d mu_x / d x of carbon
  EXPECT_EQ(st.tdipd_x(2, 2, 1), 0.87035307579);   // d mu_y / d y of carbon
  EXPECT_EQ(st.tdipd_x(3, 2, 3), 0.11393996418);   // d mu_z / d y of the first hydrogen
}

// A NUMFORCE file of two atoms, carbon and one whose mass is given.
std::string two_atom_file(double mass2) {
  char row[200];
  std::snprintf(row, sizeof row, "    2    1 %13.8f     0.00000000      0.00000000      1.27000000\n", mass2);
  return std::string(" NUMERICAL FREQUENCY\n VERSION 2.1\n\n NAtoms    2\n Coordinate Bohr\n"
                     "   No.   Z      Mass             X               Y               Z\n"
                     "    1    6   12.00000000     0.00000000      0.00000000     -1.00000000\n") +
         row +
         "\n Transition dipole moment derivative (Atomic unit)\n"
         "   ref   dipole   at   R0      0.1000000     -0.2000000      0.3000000\n" + [] {
           std::string rows;
           for (int a = 1; a <= 2; ++a)
             for (const char* axis : {"x", "y", "z"})
               rows += "   d   atom   " + std::to_string(a) + "   " + axis + "   0.01 0.02 0.03\n";
           return rows;
         }();
}

file_class::states two_atom_state(double mass2, const std::string& ftdipd) {
  file_class::states st = kvx_test::empty_state(2, "state.log", "");
  st.ftdipd = rt::fit(ftdipd, file_class::file_name_len);
  st.symbol(1) = "C ";
  st.symbol(2) = "Cl";
  st.mass(1) = 12.0;
  st.mass(2) = mass2;
  st.x(3, 1) = -1.0;
  st.x(3, 2) = 1.27;
  return st;
}

TEST(GetTdipd, MassesWithinHalfAnAtomicMassUnitDescribeTheSameAtom) {
  struct Row {
    const char* what;
    double file_mass, state_mass;
    bool stops;
  };
  const std::vector<Row> rows = {
      {"two tables of hydrogen", 1.008, 1.01, false},
      {"chlorine-35 against the average mass of chlorine", 34.969, 35.453, false},
      {"the same mass", 15.99491464, 15.99491464, false},
      {"deuterium against hydrogen", 2.014, 1.008, true},
      {"chlorine-37 against chlorine-35", 36.966, 34.969, true},
      {"just over half a unit apart", 35.0, 35.5001, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    test_support::ScratchDir dir;
    const std::string f = dir.write("dip.out", two_atom_file(row.file_mass));
    file_class::states st = two_atom_state(row.state_mass, f);
    const auto [out, status] = printed_and_status([&] { kvx::get_tdipd(st); });
    if (!row.stops) {
      EXPECT_EQ(status, -1) << out;
      EXPECT_TRUE(st.ifdip);
      continue;
    }
    char masses[200];
    std::snprintf(masses, sizeof masses, "       2  Cl  %15.6f  %15.6f\n", row.state_mass, row.file_mass);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "  The mass of atom in file state.log is not equal to that in the file " + f + "\n" + masses +
                       "  Stop!\n");
  }
}

TEST(GetTdipd, AFileOfAnotherAtomCountStopsNamingBothFilesAndCounts) {
  test_support::ScratchDir dir;
  const std::string f = dir.write("dip.out", two_atom_file(35.0));
  file_class::states st = kvx_test::empty_state(3, "state.log", "");
  st.ftdipd = rt::fit(f, file_class::file_name_len);
  const auto [out, status] = printed_and_status([&] { kvx::get_tdipd(st); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "  The number of atoms in file state.log is not equal to that in the file " + f +
                     "\n  3  2\n  Stop!\n");
}

TEST(GetTdipd, AFileWithoutDipoleDerivativesStopsNamingIt) {
  // A Gaussian log of the same molecule, and the dipole file with its
  // derivative block cut off.
  test_support::ScratchDir dir;
  const std::string log = kvx_test::gaussian_file("h2co_s0.log");
  const std::string whole = kvx_test::read_file(dipole_file("h2co_s0_tdipd.out"));
  const std::string cut = dir.write("cut.out", whole.substr(0, whole.find(" Transition dipole moment derivative")));
  for (const std::string& file : {log, cut}) {
    SCOPED_TRACE(file);
    file_class::states st = s0_state(file);
    const auto [out, status] = printed_and_status([&] { kvx::get_tdipd(st); });
    EXPECT_EQ(status, 1);
    const std::string type = file == cut ? "NUMFORCE" : "GAUSSIAN LOG";
    EXPECT_EQ(out, "  Error! No transition dipole derivatives can be read from the dipole-derivative file " + file +
                       " (file type: " + type +
                       ").\n  It must be a NUMFORCE output with the block \"Transition dipole moment derivative "
                       "(Atomic unit)\".\n  Stop!\n");
  }
}

// The frame step brings the file's data into the state's principal-axis
// frame. The derivatives turn in both indices, so a turned and moved copy of
// the file ends with the same derivatives as the original.
TEST(GetInertial, ATurnedAndMovedDipoleFileEndsInTheStatesFrameLikeTheOriginal) {
  std::vector<file_class::states> states;
  for (const char* file : {"h2co_s0_tdipd.out", "h2co_s0_tdipd_moved.out"}) {
    file_class::states st = s0_state(dipole_file(file));
    kvx::get_tdipd(st);
    ASSERT_TRUE(st.ifdip) << file;
    const auto [out, status] = printed_and_status([&] { file_class::get_inertial(st); });
    EXPECT_EQ(out, "") << file << ": the geometries agree";
    states.push_back(st);
  }
  const file_class::states& a = states[0];
  const file_class::states& b = states[1];
  for (int c = 1; c <= 3; ++c) EXPECT_NEAR(a.dip0(c), b.dip0(c), 1e-10);
  for (int i = 1; i <= 4; ++i)
    for (int k = 1; k <= 3; ++k) {
      EXPECT_NEAR(a.x_dip(k, i), b.x_dip(k, i), 1e-9);
      for (int c = 1; c <= 3; ++c) {
        EXPECT_NEAR(a.tdipd_x(c, k, i), b.tdipd_x(c, k, i), 1e-10) << c << k << i;
        EXPECT_EQ(a.tdipd_x1(c, k, i), a.tdipd_x(c, k, i));
      }
    }
  // The state's own frame is a principal-axis frame, NWChem's is not: the
  // derivatives did turn (carbon's d mu_x/dx was 0.183 in the file).
  EXPECT_GT(std::fabs(a.tdipd_x(1, 1, 1) - 0.182976951), 1e-3);
}

TEST(TurnTdipd, EachAtomsBlockTurnsInBothIndices) {
  // A quarter turn about z: x -> y, y -> -x.
  math::Mat3 r;
  r(1, 2) = -1.0;
  r(2, 1) = 1.0;
  r(3, 3) = 1.0;
  rt::Array<double, 3> t("t", 3, 3, 1);
  t(1, 1, 1) = 0.5;  // d mu_x / d x
  t(2, 3, 1) = 0.7;  // d mu_y / d z
  kvx::turn_tdipd(1, r, t);
  // Now d mu_y / d y = 0.5 and d mu_x' = -(old d mu_y) along z: -0.7.
  for (int k = 1; k <= 3; ++k)
    for (int c = 1; c <= 3; ++c) {
      const double expected = (c == 2 && k == 2) ? 0.5 : (c == 1 && k == 3) ? -0.7 : 0.0;
      EXPECT_DOUBLE_EQ(t(c, k, 1), expected) << c << k;
    }
}

// Three atoms with orthonormal modes and masses in electron masses.
file_class::states dipole_state(double mass_scale) {
  file_class::states st = kvx_test::empty_state(3, "water.log", "");
  st.cm = kvx_test::orthonormal_modes(9);
  const double amu[3] = {15.99491, 1.007825, 2.014102};
  for (int a = 1; a <= 3; ++a) st.massau(a) = mass_scale * amu[a - 1] * 1822.88853;
  for (int a = 1; a <= 3; ++a)
    for (int k = 1; k <= 3; ++k)
      for (int c = 1; c <= 3; ++c) st.tdipd_x(c, k, a) = 0.01 * (c + 2 * k) - 0.03 * a + 0.001 * c * k * a;
  return st;
}

TEST(ProjDip, TheDerivativesKeepTheirLengthOverAllModes) {
  // Parseval: the modes are an orthonormal basis of the mass-weighted
  // coordinates, so the sum over modes of tdipd_q^2 is the sum of
  // tdipd_x^2 / massau over atoms and coordinates, per dipole component.
  file_class::states st = dipole_state(1.0);
  kvx::proj_dip(st, st);
  for (int c = 1; c <= 3; ++c) {
    double over_modes = 0.0, over_atoms = 0.0;
    for (int m = 1; m <= 9; ++m) over_modes += st.tdipd_q(c, m) * st.tdipd_q(c, m);
    for (int a = 1; a <= 3; ++a)
      for (int k = 1; k <= 3; ++k) {
        over_atoms += st.tdipd_x(c, k, a) * st.tdipd_x(c, k, a) / st.massau(a);
        EXPECT_DOUBLE_EQ(st.tdipd_xq(c, k, a), st.tdipd_x(c, k, a) / std::sqrt(st.massau(a)));
      }
    EXPECT_NEAR(over_modes, over_atoms, 1e-14 * over_atoms) << "component " << c;
  }

  // Doubling every mass divides every derivative along a mode by sqrt(2).
  file_class::states heavy = dipole_state(2.0);
  kvx::proj_dip(heavy, heavy);
  for (int m = 1; m <= 9; ++m)
    for (int c = 1; c <= 3; ++c) EXPECT_NEAR(heavy.tdipd_q(c, m) * std::sqrt(2.0), st.tdipd_q(c, m), 1e-15);
}

TEST(ProjDip, DerivativesAlongOneModeGiveThatModeAlone) {
  file_class::states st = dipole_state(1.0);
  const double v[3] = {0.3, -0.2, 0.05};
  const int m0 = 8;
  for (int a = 1; a <= 3; ++a)
    for (int k = 1; k <= 3; ++k)
      for (int c = 1; c <= 3; ++c)
        st.tdipd_x(c, k, a) = v[c - 1] * std::sqrt(st.massau(a)) * st.cm(3 * (a - 1) + k, m0);
  // The modes come from the second argument.
  const file_class::states modes = st;
  st.cm.fill(0.0);
  kvx::proj_dip(st, modes);
  for (int m = 1; m <= 9; ++m)
    for (int c = 1; c <= 3; ++c) EXPECT_NEAR(st.tdipd_q(c, m), m == m0 ? v[c - 1] : 0.0, 1e-15) << m << c;

  // Derivatives that vanish everywhere vanish along every mode.
  st.tdipd_x.fill(0.0);
  kvx::proj_dip(st, modes);
  for (int m = 1; m <= 9; ++m)
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(st.tdipd_q(c, m), 0.0);
}

TEST(WriteTdipd, TheReferenceDipoleThenTheVibrationsNumberedFrom1) {
  test_support::ScratchDir dir;
  file_class::states st = kvx_test::empty_state(4, "h2co.log", "");
  st.dip0(1) = 0.1;
  st.dip0(2) = -0.25;
  st.dip0(3) = 1.5;
  for (int m = 1; m <= 12; ++m)
    for (int c = 1; c <= 3; ++c) st.tdipd_q(c, m) = (c == 2 ? -1.0 : 1.0) * (0.01 * m + 0.001 * c);
  kvx::write_tdipd(st, dir.file("kvx.cart") + "   ");
  EXPECT_EQ(dir.read("kvx.cart.dip"),
            "     0      0.1000000     -0.2500000      1.5000000\n"
            "     1      0.0710000     -0.0720000      0.0730000\n"
            "     2      0.0810000     -0.0820000      0.0830000\n"
            "     3      0.0910000     -0.0920000      0.0930000\n"
            "     4      0.1010000     -0.1020000      0.1030000\n"
            "     5      0.1110000     -0.1120000      0.1130000\n"
            "     6      0.1210000     -0.1220000      0.1230000\n");

  // A linear state (four atoms on a line) has five rigid motions: its mode
  // 6 is vibration 1.
  st.linear = true;
  kvx::write_tdipd(st, dir.file("kvx.cart"));
  EXPECT_EQ(dir.read("kvx.cart.dip"),
            "     0      0.1000000     -0.2500000      1.5000000\n"
            "     1      0.0610000     -0.0620000      0.0630000\n"
            "     2      0.0710000     -0.0720000      0.0730000\n"
            "     3      0.0810000     -0.0820000      0.0830000\n"
            "     4      0.0910000     -0.0920000      0.0930000\n"
            "     5      0.1010000     -0.1020000      0.1030000\n"
            "     6      0.1110000     -0.1120000      0.1130000\n"
            "     7      0.1210000     -0.1220000      0.1230000\n");
}

}  // namespace
}  // namespace dipole_test
