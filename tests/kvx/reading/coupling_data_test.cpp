// The coupling data of a state: each coupling-file layout read through
// get_nacme, the checks of the atoms, the geometry match and the choice of
// the state the couplings belong to.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "coupling_fixtures.hpp"
#include "kvx/reading/coupling_data.hpp"
#include "kvx/reading/input_data.hpp"
#include "kvx/parameters.hpp"
#include "rt/array.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "state_fixtures.hpp"
#include "termination.hpp"

namespace coupling_data_test {
namespace {

using kvx_test::coupling_file;
using kvx_test::printed_and_status;
using kvx_test::printed_rows;
using kvx_test::Rows;
using kvx_test::water_state;

constexpr double ev_per_hartree = 27.21139617;
constexpr double angstrom_per_bohr = 0.529177249;
constexpr std::array<double, 3> charge = {8.0, 1.0, 1.0};

// How the file's layout turns what it prints into the two vector sets.
Rows times(const Rows& v, double f) {
  Rows r{};
  for (int a = 0; a < 3; ++a)
    for (int k = 0; k < 3; ++k) r[a][k] = v[a][k] * f;
  return r;
}
Rows field_to_coupling(const Rows& field, double e) {  // nacme = tranele * Z / e
  Rows r{};
  for (int a = 0; a < 3; ++a)
    for (int k = 0; k < 3; ++k) r[a][k] = field[a][k] * charge[a] / e;
  return r;
}
Rows coupling_to_field(const Rows& nacme, double e) {  // tranele = nacme * e / Z
  Rows r{};
  for (int a = 0; a < 3; ++a)
    for (int k = 0; k < 3; ++k) r[a][k] = nacme[a][k] * e / charge[a];
  return r;
}
Rows e_times_coupling_over_charge(const Rows& nacme, double e) {  // tranele = e * nacme / Z
  Rows r{};
  for (int a = 0; a < 3; ++a)
    for (int k = 0; k < 3; ++k) r[a][k] = e * nacme[a][k] / charge[a];
  return r;
}
Rows coupling_over_charge_times_e(const Rows& nacme, double e) {  // tranele = nacme / Z * e
  Rows r{};
  for (int a = 0; a < 3; ++a)
    for (int k = 0; k < 3; ++k) r[a][k] = nacme[a][k] / charge[a] * e;
  return r;
}

void expect_rows(const rt::Array<double, 2>& got, const Rows& want, const std::string& what) {
  for (int a = 1; a <= 3; ++a)
    for (int k = 1; k <= 3; ++k)
      EXPECT_DOUBLE_EQ(got(k, a), want[a - 1][k - 1]) << what << " (" << k << "," << a << ")";
}

struct LayoutCase {
  std::string title;
  std::string file;
  std::string type;
  double e_vert;
  Rows nacme;
  bool check_field;
  Rows tranele;
};

std::vector<LayoutCase> layout_cases() {
  const double e_gaussian = 7.1234 / ev_per_hartree;
  const Rows qchem_nacme = times(printed_rows, angstrom_per_bohr);
  return {
      {"Gaussian field rows: the field as printed, the coupling times Z over the energy in eV / 27.21139617",
       "gaussian_field.log", "GAUSSIAN LOG", e_gaussian, field_to_coupling(printed_rows, e_gaussian), true,
       printed_rows},
      {"Gaussian coupling table: the coupling as printed", "gaussian_coupling.log", "GAUSSIAN LOG", e_gaussian,
       printed_rows, true, coupling_to_field(printed_rows, e_gaussian)},
      {"Turbomole 7.2, the newer rows; the field from the charge column", "turbomole_v72.out", "TURBOMOLE",
       0.2345678901, printed_rows, true, e_times_coupling_over_charge(printed_rows, 0.2345678901)},
      {"Turbomole 6.4, the older rows; the field from the charge column", "turbomole_v64.out", "TURBOMOLE",
       0.2345678901, printed_rows, true, e_times_coupling_over_charge(printed_rows, 0.2345678901)},
      {"Q-Chem: the coupling times 0.529177249", "qchem.out", "QCHEM", 0.30123456, qchem_nacme, true,
       e_times_coupling_over_charge(qchem_nacme, 0.30123456)},
      {"Molpro: the coupling before scaling", "molpro.out", "MOLPRO", 0.2583, printed_rows, true,
       coupling_over_charge_times_e(printed_rows, 0.2583)},
      {"NWChem: the field of root 1, the coupling times Z over the energy", "nwchem.out", "NWCHEM", 0.104170025,
       field_to_coupling(printed_rows, 0.104170025), true, printed_rows},
  };
}

TEST(GetNacme, EachLayoutGivesItsVectorAndEnergyAndMatchesTheTurnedAndMovedWater) {
  for (const LayoutCase& c : layout_cases()) {
    SCOPED_TRACE(c.title);
    file_class::states st = water_state(coupling_file(c.file));
    file_class::get_nacme(st);
    EXPECT_EQ(rt::trim(st.fnacm_type), c.type);
    EXPECT_DOUBLE_EQ(st.e_vert, c.e_vert);
    expect_rows(st.nacme_x, c.nacme, "nacme_x");
    expect_rows(st.nacme_x0, c.nacme, "nacme_x0");
    if (c.check_field) {
      expect_rows(st.tranele, c.tranele, "tranele");
      expect_rows(st.tranele0, c.tranele, "tranele0");
    }
    EXPECT_FALSE(st.ifoniom_nacme);
    // Every file prints the water turned and moved: the alignment finds it.
    EXPECT_TRUE(st.ifnac);
  }
}

TEST(GetNacme, KeepsTheFilesGeometryInItsOwnFrameAndLeavesTheStatesAlone) {
  file_class::states st = water_state(coupling_file("turbomole_v72.out"));
  file_class::get_nacme(st);
  // Row 1 of the Turbomole atom table, in bohr as printed.
  EXPECT_DOUBLE_EQ(st.x_nac(1, 1), 1.55821637);
  EXPECT_DOUBLE_EQ(st.x_nac(2, 1), 1.94646297);
  EXPECT_DOUBLE_EQ(st.x_nac(3, 1), -0.40462783);
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(st.x(k, i), kvx_test::water_geometry[i - 1][k - 1]);
}

TEST(GetNacme, AnOniomFileGivesItsHighLayerAtomsInLayerOrder) {
  file_class::states st = water_state(coupling_file("gaussian_oniom.log"));
  const auto [printed, status] = printed_and_status([&] { file_class::get_nacme(st); });
  EXPECT_EQ(status, -1) << printed;
  EXPECT_TRUE(st.ifoniom_nacme);
  // Atoms 1, 3 and 5 of the five; the low-layer rows (0.9 and 0.8) are left out.
  expect_rows(st.nacme_x, printed_rows, "nacme_x");
  EXPECT_TRUE(st.ifnac);
}

TEST(GetNacme, AGeometryOtherThanTheStatesIsNoMatchButTheDataAreKept) {
  Rows stretched = kvx_test::water_geometry;
  stretched[1][0] += 0.01;  // one O-H bond 0.01 bohr longer
  file_class::states st = water_state(coupling_file("molpro.out"), stretched);
  file_class::get_nacme(st);
  EXPECT_FALSE(st.ifnac);
  expect_rows(st.nacme_x, printed_rows, "nacme_x");
  EXPECT_DOUBLE_EQ(st.e_vert, 0.2583);
}

TEST(GetNacme, AFileWithAnotherAtomCountStopsWithThreeLinesAndExitStatus1) {
  file_class::states st = kvx_test::empty_state(4, "ethane.log", coupling_file("nwchem.out"));
  const auto [printed, status] = printed_and_status([&] { file_class::get_nacme(st); });
  EXPECT_EQ(status, rt::exit_data_error);
  EXPECT_EQ(printed, "  The number of atoms in fileethane.log is not equal to that in the file " +
                         coupling_file("nwchem.out") + "\n  4  3\n  Stop!\n");
}

TEST(GetNacme, TheFirstAtomWithAnotherAtomicNumberStopsTheRunWithExitStatus1) {
  file_class::states st = water_state(coupling_file("nwchem.out"));
  st.nat(2) = 9;
  st.symbol(2) = "F ";
  st.nat(3) = 17;
  const auto [printed, status] = printed_and_status([&] { file_class::get_nacme(st); });
  EXPECT_EQ(status, rt::exit_data_error);
  EXPECT_EQ(printed, "  The atomic number of atom in file water.log is not equal to that in the file " +
                         coupling_file("nwchem.out") + "\n" + "       2  F " + std::string(16, ' ') + "9" +
                         std::string(16, ' ') + "1\n  Stop!\n");
}

TEST(GetNacme, AFileTypeWithoutCouplingsStopsRatherThanReportZeroCouplings) {
  // A Gaussian checkpoint file counts atoms and has a geometry but no couplings.
  file_class::states st = kvx_test::empty_state(6, "ethylene.log", std::string(KVX_QM_DATA) + "/gaussian.fchk");
  const auto [printed, status] = printed_and_status([&] { file_class::get_nacme(st); });
  EXPECT_EQ(status, rt::exit_data_error);
  EXPECT_NE(printed.find("GAUSSIAN FCHK"), std::string::npos) << printed;
  EXPECT_EQ(st.e_vert, 0.0);
}

TEST(GetNacme, AMissingCouplingFileIsARunTimeError) {
  file_class::states st = water_state(coupling_file("no_such_file.out"));
  EXPECT_EQ(test_support::termination_status([&] { file_class::get_nacme(st); }), rt::exit_runtime_error);
}

// Four atoms of equal mass in the xy plane, already centred and on their
// principal axes (moments 2b^2 < 2a^2 < 2(a^2+b^2)); the copy lifts the pair
// on the x axis by d and lowers the pair on the y axis by d. Centre and axes
// stay, so the aligned difference is d at four coordinates: sqrt(4 d^2).
struct Square {
  static constexpr double a = 2.0, b = 1.0;
  rt::Array<double, 1> mass{"mass", 4};
  rt::Array<double, 2> x{"x", 3, 4};
  rt::Array<double, 2> lifted{"x_nac", 3, 4};

  explicit Square(double d) {
    mass.fill(12.0);
    const double at[4][3] = {{a, 0, 0}, {-a, 0, 0}, {0, b, 0}, {0, -b, 0}};
    for (int i = 1; i <= 4; ++i)
      for (int k = 1; k <= 3; ++k) {
        x(k, i) = at[i - 1][k - 1];
        lifted(k, i) = at[i - 1][k - 1];
      }
    lifted(3, 1) = lifted(3, 2) = d;
    lifted(3, 3) = lifted(3, 4) = -d;
  }
  bool matches() const { return file_class::coupling_geometry_matches(4, mass, x, lifted); }
};

double difference_length(double d) { return std::sqrt(d * d + d * d + d * d + d * d); }

TEST(CouplingGeometry, TheDifferenceVectorMayBeExactly0_001ButNoLonger) {
  // The d whose four-coordinate difference is 0.001 bohr to the last bit.
  double exact = 0.0005;
  for (int step = 0; difference_length(exact) != 0.001 && step < 64; ++step)
    exact = std::nextafter(exact, difference_length(exact) < 0.001 ? 1.0 : 0.0);
  ASSERT_EQ(difference_length(exact), 0.001);

  struct Row {
    const char* says;
    double d;
    bool matches;
  };
  const Row rows[] = {
      {"the same geometry matches", 0.0, true},
      {"a difference a little shorter than 0.001 matches", exact * (1.0 - 1e-9), true},
      {"a difference of exactly 0.001 matches", exact, true},
      {"a difference a little longer than 0.001 does not", exact * (1.0 + 1e-9), false},
      {"the length over all coordinates counts, not the mean per coordinate", 0.0009, false},
  };
  for (const Row& r : rows) EXPECT_EQ(Square(r.d).matches(), r.matches) << r.says;
}

// The coupling step of the run on two water states: state 1 first.
struct SelectionCase {
  const char* says;
  bool state1_matches;
  bool state2_matches;
  int proj_nacme_in;
  int proj_nacme_out;
  int status;
};

TEST(ReadCouplingData, ChoosesTheFirstStateWhoseGeometryMatches) {
  Rows other = kvx_test::water_geometry;
  other[2][1] += 0.2;
  const std::string file = coupling_file("nwchem.out");
  const std::string message = "Error! The coordiantes from " + file + " are different from two states!\n";
  const SelectionCase cases[] = {
      {"both match: state 1", true, true, 0, 1, -1},
      {"both match: state 1, whatever the input said", true, true, 2, 1, -1},
      {"only state 2 matches: state 2", false, true, 0, 2, -1},
      {"neither matches and the input names state 2: the message, then state 2", false, false, 2, 2, -1},
      {"neither matches and the input names no state: the message and exit 1", false, false, 0, 0,
       rt::exit_data_error},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.says);
    input_data::InputData keys;
    input_data::init(keys);
    keys.fnacme = rt::fit(file, input_data::file_name_len);
    keys.proj_nacme = c.proj_nacme_in;
    parameters::Run run;
    run.state(1) = water_state(file, c.state1_matches ? kvx_test::water_geometry : other);
    run.state(2) = water_state(file, c.state2_matches ? kvx_test::water_geometry : other);
    const auto [printed, status] = printed_and_status([&] { kvx::read_coupling_data(keys, run); });
    EXPECT_EQ(status, c.status);
    if (c.status == -1) {
      EXPECT_EQ(keys.proj_nacme, c.proj_nacme_out);
    }
    // The chosen state takes the file as its own, also when it was forced
    // onto it.
    const bool forced = c.status == -1 && !c.state1_matches && !c.state2_matches;
    EXPECT_EQ(run.state(1).ifnac, c.state1_matches || (forced && c.proj_nacme_out == 1));
    EXPECT_EQ(run.state(2).ifnac, c.state2_matches || (forced && c.proj_nacme_out == 2));
    // Both states hold the file's data, whichever is chosen.
    for (int s = 1; s <= 2; ++s) EXPECT_DOUBLE_EQ(run.state(s).e_vert, 0.104170025);
    if (c.state1_matches || c.state2_matches) {
      EXPECT_EQ(printed, "");
    } else {
      EXPECT_EQ(printed.substr(0, message.size()), message);
    }
  }
}

}  // namespace
}  // namespace coupling_data_test
