// Non-adiabatic couplings, transition field and vertical energy of the first
// excited state. Each layout prints one vector set; the other follows from
// tranele = nacme * e_vert / Z and nacme = tranele * Z / e_vert, in the
// operation order of the layout. Expected values are the printed numbers and
// those formulas by hand.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "qm/qm_file.hpp"
#include "qm_test_support.hpp"
#include "rt/array.hpp"
#include "scratch_dir.hpp"

namespace coupling_test {
namespace {

using lib::NacmeVariant;
using qm_test::ending_of;
using qm_test::fixture;

// Written to each output before a read. It equals none of the expected values, so an output the
// reader leaves alone can be told from one it fills.
constexpr double preset = 42.0;
// The expected Gaussian energy is 7.1234 divided by this and is compared with no tolerance, so
// other trailing digits here would fail those cases.
constexpr double ev_per_hartree = 27.21139617;
constexpr double angstrom_per_bohr = 0.529177249;

using Vectors = std::vector<std::vector<double>>;  // one {x, y, z} per atom

// What one call of the reader gives, copied out of its arrays so that whole vector sets can be
// compared with a single ==.
struct NacmeResult {
  Vectors nacme;
  Vectors tranele;
  double e_vert = preset;
  // Neither 0 nor -1, the two codes the tests expect, so a reader that does not set info fails the
  // check.
  int info = 99;
};

// Runs the reader in this process and turns its 3 x natom arrays, one column per atom, into one
// {x, y, z} per atom. Tests that expect the reader to stop wrap this call in ending_of. Without a
// variant it reads as kvx.
NacmeResult read_nacme(const std::string& file, int natom, NacmeVariant variant = NacmeVariant::kvx) {
  rt::Array<double, 2> nacme("nacme", 3, natom);
  rt::Array<double, 2> tranele("tranele", 3, natom);
  nacme.fill(preset);
  tranele.fill(preset);
  NacmeResult r;
  // r.e_vert and r.info are handed over directly, so they enter the call as 42 and 99 and hold
  // whatever the reader leaves in them.
  lib::qm_file_nacme(file, natom, nacme, tranele, r.e_vert, r.info, variant);
  // rt::Array counts from 1 in both indices, while the vectors being filled count from 0.
  for (int a = 1; a <= natom; ++a) {
    r.nacme.push_back({nacme(1, a), nacme(2, a), nacme(3, a)});
    r.tranele.push_back({tranele(1, a), tranele(2, a), tranele(3, a)});
  }
  return r;
}

// The other vector set, by the relation in the given operation order.
enum class Order { times_energy_over_charge, over_charge_times_energy, times_charge_over_energy };

// Works the expected values out in the same sequence of roundings as the layout under test. The
// results are compared with ==, and x * e / Z can differ from x / Z * e in the last bit, so the
// orders must not be merged or simplified. charge needs one entry for each atom of v.
Vectors derived(const Vectors& v, const std::vector<double>& charge, double e_vert, Order order) {
  Vectors out = v;
  for (std::size_t a = 0; a < v.size(); ++a)
    for (std::size_t k = 0; k < 3; ++k) {
      const double x = v[a][k];
      switch (order) {
        // First Turbomole carbon, x: 0.01234567 * 0.2345678901 / 6 is about 0.00048265.
        case Order::times_energy_over_charge: out[a][k] = x * e_vert / charge[a]; break;
        // Molpro's oxygen, x: 0.01234567 / 8 * 0.2583 is about 0.00039861.
        case Order::over_charge_times_energy: out[a][k] = x / charge[a] * e_vert; break;
        // The inverse direction, from field to coupling. Gaussian's oxygen, x: 0.012345 * 8 /
        // 0.26178 is about 0.37726.
        case Order::times_charge_over_energy: out[a][k] = x * charge[a] / e_vert; break;
      }
    }
  return out;
}

// One file read with one variant, and everything the read must give. Both vector sets are stated
// in full, one of them usually through derived().
struct LayoutCase {
  const char* what;
  std::string file;
  NacmeVariant variant;
  double e_vert;
  Vectors nacme;
  Vectors tranele;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LayoutCase. A failing case is then reported by its sentence, which its test name does not carry.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.what; }

class ReadsCouplings : public testing::TestWithParam<LayoutCase> {};

TEST_P(ReadsCouplings, VectorsAndEnergy) {
  const LayoutCase& c = GetParam();
  // The atom count comes from the expected couplings, so a case needs no separate count: 3 for the
  // water files, 7 for methylamine.
  const NacmeResult r = read_nacme(c.file, static_cast<int>(c.nacme.size()), c.variant);
  EXPECT_EQ(r.info, 0);
  // This and the vector checks below are exact, with no tolerance: a changed constant or a
  // reordered operation in the reader shows up here.
  EXPECT_EQ(r.e_vert, c.e_vert);
  EXPECT_EQ(r.nacme, c.nacme);
  EXPECT_EQ(r.tranele, c.tranele);
}

// Water field and coupling rows shared by several fixtures.
const Vectors water_rows = {{0.012345, -0.023456, 0.034567}, {0.001, 0.002, -0.003}, {-0.001, 0.004, 0.005}};
// One nuclear charge per row of water_rows, in the same atom order: O, H, H. The Molpro, Q-Chem
// and NWChem cases use it too.
const std::vector<double> water_z = {8.0, 1.0, 1.0};
// About 0.26178 hartree.
const double gaussian_e = 7.1234 / ev_per_hartree;

// Methylamine's couplings in nacme_turbomole_v*.out (make_coupling_fixtures.py).
const Vectors turbomole_nacme = {
    {0.01234567, -0.1111111, 0.09876543},   {-0.02345678, 0.02222222, 0.008765432},
    {0.003456789, 0.0, -0.0007654321},      {0.0004567891, -0.003333333, 0.0654321},
    {-0.05678912, 0.04444444, -0.005432109}, {0.006789123, 0.0005555555, 0.04321098},
    {-0.007891234, 0.006666666, -0.003210987}};
const double turbomole_e = 0.2345678901;
// The atom table's "charge" column.
const std::vector<double> turbomole_charges = {6, 7, 1, 1, 1, 1, 1};

// The printed rows scaled as the reader must scale them: the first number, 0.012345, becomes about
// 0.0065327. The transition field is then derived from these scaled values, not from the printed
// ones.
Vectors qchem_nacme() {
  Vectors v = water_rows;
  for (auto& atom : v)
    for (double& x : atom) x = x * angstrom_per_bohr;
  return v;
}

// Only the oxygen row differs from water_rows; it has digits of its own, so the set is written out
// here.
const Vectors molpro_nacme = {{0.01234567, -0.02345678, 0.00345679}, {0.001, 0.002, -0.003}, {-0.001, 0.004, 0.005}};

// Where the file prints the field (Gaussian's field table, NWChem), nacme is the derived side;
// elsewhere tranele is. Some fixtures appear once per variant, because both variants must read the
// same numbers from them. Test names may hold only letters, digits and underscores, so the
// sentences cannot serve as names and the index is used; a case inserted in the middle renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P(
    EveryLayout, ReadsCouplings,
    testing::Values(
        LayoutCase{"Gaussian: the field of six-word rows gives the coupling; the state 10 line is not state 1",
                   fixture("nacme_gaussian_field.log"), NacmeVariant::kvx, gaussian_e,
                   derived(water_rows, water_z, gaussian_e, Order::times_charge_over_energy), water_rows},
        LayoutCase{"Gaussian for the collector: the same field rows", fixture("nacme_gaussian_field.log"),
                   NacmeVariant::ruvolt, gaussian_e,
                   derived(water_rows, water_z, gaussian_e, Order::times_charge_over_energy), water_rows},
        LayoutCase{"Gaussian with a potential-only field table: the coupling table, even above the state line",
                   fixture("nacme_gaussian_coupling.log"), NacmeVariant::kvx, gaussian_e, water_rows,
                   derived(water_rows, water_z, gaussian_e, Order::times_energy_over_charge)},
        LayoutCase{"Molpro: charges of the coordinate table, field = coupling / Z * energy",
                   fixture("nacme_molpro.out"), NacmeVariant::kvx, 0.2583, molpro_nacme,
                   derived(molpro_nacme, water_z, 0.2583, Order::over_charge_times_energy)},
        LayoutCase{"Turbomole 7.2 (newer rows), collector: charges from the charge column",
                   fixture("nacme_turbomole_v72.out"), NacmeVariant::ruvolt, turbomole_e, turbomole_nacme,
                   derived(turbomole_nacme, turbomole_charges, turbomole_e, Order::times_energy_over_charge)},
        LayoutCase{"Turbomole 6.49 reads the newer rows", fixture("nacme_turbomole_v649.out"), NacmeVariant::ruvolt,
                   turbomole_e, turbomole_nacme,
                   derived(turbomole_nacme, turbomole_charges, turbomole_e, Order::times_energy_over_charge)},
        LayoutCase{"Turbomole 6.4 reads the older rows", fixture("nacme_turbomole_v64.out"), NacmeVariant::ruvolt,
                   turbomole_e, turbomole_nacme,
                   derived(turbomole_nacme, turbomole_charges, turbomole_e, Order::times_energy_over_charge)},
        LayoutCase{"Turbomole for kvx: the charge column, not the shells column before it",
                   fixture("nacme_turbomole_v72.out"), NacmeVariant::kvx, turbomole_e, turbomole_nacme,
                   derived(turbomole_nacme, turbomole_charges, turbomole_e, Order::times_energy_over_charge)},
        LayoutCase{"Q-Chem: the last section, couplings times 0.529177249, Z from the atomic numbers",
                   fixture("nacme_qchem.out"), NacmeVariant::kvx, 0.30123456, qchem_nacme(),
                   derived(qchem_nacme(), water_z, 0.30123456, Order::times_energy_over_charge)},
        LayoutCase{"Q-Chem for the collector ('Ej-Ei=')", fixture("nacme_qchem.out"), NacmeVariant::ruvolt,
                   0.30123456, qchem_nacme(), derived(qchem_nacme(), water_z, 0.30123456, Order::times_energy_over_charge)},
        LayoutCase{"NWChem: Root 1 energy from columns 25-55, the field gives the coupling",
                   fixture("nacme_nwchem.out"), NacmeVariant::kvx, 0.104170025,
                   derived({{0.01234, -0.02345, 0.03456}, {0.001, 0.002, -0.003}, {-0.001, 0.004, 0.005}}, water_z,
                           0.104170025, Order::times_charge_over_energy),
                   {{0.01234, -0.02345, 0.03456}, {0.001, 0.002, -0.003}, {-0.001, 0.004, 0.005}}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return "case" + std::to_string(info.index); });

// The atom count of 2 only sizes the arrays, since nothing is to be stored in them. Both vector
// sets, the energy and info are checked: info must become -1 while the rest keeps the preset.
TEST(QmFileNacme, TypesWithoutACouplingLayoutLeaveTheOutputsAsTheyWere) {
  for (const char* name : {"gaussian.fchk", "orca.hess", "vasp.out"}) {
    const NacmeResult r = read_nacme(fixture(name), 2);
    EXPECT_EQ(r.info, -1) << name;
    EXPECT_EQ(r.e_vert, preset) << name;
    EXPECT_EQ(r.nacme, (Vectors{{preset, preset, preset}, {preset, preset, preset}})) << name;
    // nacme was just compared with the preset, so equality with it shows that tranele is untouched
    // as well.
    EXPECT_EQ(r.tranele, r.nacme) << name;
  }
}

// The probe's output after the reader's own lines.
std::string probe_tail(int info, double e_vert) {
  // The longest text is 53 characters (an 11-character int and a 24-character double among them),
  // so nothing is cut off. %.17g gives enough digits to tell any two doubles apart.
  char buf[80];
  std::snprintf(buf, sizeof buf, "info = %d\ne_vert = %.17g\n", info, e_vert);
  return buf;
}

// Goes through the probe program because the lines the reader prints are under test, not only its
// numbers. The output is compared whole, so the wording, the spacing and the file's path all
// count.
TEST(QmFileNacme, GaussianWithoutUsableFieldRowsWarnsAndReadsTheCouplingTable) {
  const std::string file = fixture("nacme_gaussian_coupling.log");
  const test_support::ProcessResult r = qm_test::probe({"nacme", file, "3"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "WARNING: The number of columns is less then 6\n"
                   "         with Electrostatic Properties (Atomic Units)\n"
                   "INFO: Search Center Atomic Nonadiabatic Coup in " +
                       file + "...\n" + probe_tail(0, gaussian_e));
}

// Makes two files from one fixture: one keeps the potential-only field table but loses the
// coupling table, the other loses both. The messages must differ accordingly.
TEST(QmFileNacme, GaussianWithoutFieldOrCouplingTableSaysWhichAndEndsWithStatus1) {
  test_support::ScratchDir dir;
  const std::string text = qm_test::read_file(fixture("nacme_gaussian_coupling.log"));
  // The match starts at the rule above the " Center" heading, so the rule goes with the table. The
  // coupling table stands above the state line in this fixture, which makes state - table the
  // length to erase.
  const std::size_t table = text.find(" -------------------------------------------------------------------\n Center");
  const std::size_t state = text.find(" Excitation energies");
  std::string no_coupling = text;
  no_coupling.erase(table, state - table);
  const std::string potentials_only = dir.write("potentials.log", no_coupling);
  // Keeps only what comes before the electrostatic heading, so the heading is gone along with its
  // rows.
  const std::string neither = dir.write("neither.log", no_coupling.substr(0, no_coupling.find("  Electrostatic")));

  test_support::ProcessResult r = qm_test::probe({"nacme", potentials_only, "3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "WARNING: The number of columns is less then 6\n"
                   "         with Electrostatic Properties (Atomic Units)\n"
                   "INFO: Search Center Atomic Nonadiabatic Coup in " +
                       potentials_only +
                       "...\n"
                       "ERROR: Both Electrostatic Properties (Atomic Units) and \n"
                       "       Center Atomic Nonadiabatic Coup are NOT found!\n"
                       "STOP\n");
  r = qm_test::probe({"nacme", neither, "3"});
  EXPECT_EQ(r.status, 1);
  // With no field heading there is nothing to warn about: the error is the first line printed.
  EXPECT_EQ(r.out, "ERROR: The segment Center Atomic Nonadiabatic Coup not found!\nSTOP\n");
}

TEST(QmFileNacme, TheCollectorReadsGaussianFieldRowsWithoutCountingTheirWords) {
  // Potential-only rows hold no field: read as they come they run into the
  // next row's "Atom", which is no number.
  const qm_test::Ending end =
      ending_of([] { read_nacme(fixture("nacme_gaussian_coupling.log"), 3, NacmeVariant::ruvolt); });
  // 2 is the status of a run-time error, here an unreadable number; the reader's own stops in the
  // tests above end with 1.
  EXPECT_EQ(end.status, 2);
}

TEST(QmFileNacme, QchemEnergyLineWithABlankBeforeTheEqualsSignIsFoundOnlyByKvx) {
  test_support::ScratchDir dir;
  std::string text = qm_test::read_file(fixture("nacme_qchem.out"));
  // The replacement no longer contains "Ej-Ei=", so searching again from the same position moves
  // on to the next occurrence and the loop ends.
  for (std::size_t at = text.find("Ej-Ei="); at != std::string::npos; at = text.find("Ej-Ei=", at))
    text.replace(at, 6, "Ej-Ei =");
  const std::string file = dir.write("q.out", text);
  // Read with the default variant, kvx, which must still find the energy.
  EXPECT_EQ(read_nacme(file, 3).e_vert, 0.30123456);
  const qm_test::Ending end = ending_of([&] { read_nacme(file, 3, NacmeVariant::ruvolt); });
  EXPECT_EQ(end.status, 2);
  // The message has to quote the marker that was searched for, without the blank.
  EXPECT_NE(end.message.find("Ej-Ei="), std::string::npos) << end.message;
}

TEST(QmFileNacme, ADerivationThatWouldDivideByZeroStopsWithStatus1) {
  // These used to fill the vectors with infinities or NaN without a word.
  test_support::ScratchDir dir;
  std::string molpro = qm_test::read_file(fixture("nacme_molpro.out"));
  // Old and new text are both 18 characters, so only the charge changes and the columns after it
  // stay in place. Atom 2 keeps its nonzero coupling, which would be divided by 0 for the field.
  molpro.replace(molpro.find("   2  H       1.00"), 18, "   2  H       0.00");
  std::string nwchem = qm_test::read_file(fixture("nacme_nwchem.out"));
  // Also the same width, 11 characters, because the energy is taken from fixed columns of the Root
  // 1 line.
  nwchem.replace(nwchem.find("0.104170025"), 11, "0.000000000");
  struct Case {
    const char* what;
    std::string file;
    std::string printed;
  };
  const std::string dummy = dir.write("dummy.out", molpro);
  const std::string zero = dir.write("zero.out", nwchem);
  const std::vector<Case> cases = {
      {"a dummy atom (charge 0) under a coupling", dummy,
       " Error! Atom 2 of " + dummy + " has the nuclear charge 0 (a dummy atom):\n"
       " the transition field cannot be derived from the coupling. Stop!\n"},
      {"an excitation energy of 0 under a field", zero,
       " Error! The excitation energy in " + zero + " is 0:\n"
       " the coupling cannot be derived from the transition field. Stop!\n"},
  };
  for (const Case& c : cases) {
    const test_support::ProcessResult r = qm_test::probe({"nacme", c.file, "3"});
    EXPECT_EQ(r.status, 1) << c.what;
    // Comparing the whole output also shows that no results are printed once the stop is reached.
    EXPECT_EQ(r.out, c.printed) << c.what;
  }
}

// Each file is cut just before a piece of text, so the marker behind it is gone while everything
// above stays readable.
TEST(QmFileNacme, AMissingMarkerIsARunTimeErrorNamingItAndTheFile) {
  test_support::ScratchDir dir;
  struct Case {
    const char* what;
    std::string fixture;
    // The first occurrence of this text and all that follows it are dropped.
    std::string cut_at;
    int natom;
    // What the message must quote. It need not be the text at the cut: the NWChem file is cut at a
    // rule, yet the Root 1 line is what must be named.
    const char* marker;
  };
  const std::vector<Case> cases = {
      {"Turbomole without its coupling rows", "nacme_turbomole_v72.out", "           cartesian", 7,
       "cartesian nonadiabatic coupling matrix elements"},
      {"Molpro without its energy difference", "nacme_molpro.out", " Energy Difference", 3,
       "Energy Difference at present geometry"},
      {"NWChem without its Root 1 line", "nacme_nwchem.out", "  ----", 3, "Root   1"},
      {"Gaussian without its first excited state", "nacme_gaussian_field.log", " Excitation energies", 3,
       "Excited State   1"},
  };
  for (const Case& c : cases) {
    const std::string text = qm_test::read_file(fixture(c.fixture));
    // The name is the same for each case; that works because each copy is read before the next one
    // is written.
    const std::string file = dir.write("cut.out", text.substr(0, text.find(c.cut_at)));
    const qm_test::Ending end = ending_of([&] { read_nacme(file, c.natom); });
    EXPECT_EQ(end.status, 2) << c.what;
    EXPECT_NE(end.message.find(c.marker), std::string::npos) << c.what << ": " << end.message;
    EXPECT_NE(end.message.find("cut.out"), std::string::npos) << c.what << ": " << end.message;
  }
}

}  // namespace
}  // namespace coupling_test
