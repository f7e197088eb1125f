// The element labels and the files for molecular viewers: labels by table,
// each writer's records against text written out by hand, and the five
// files of a hand-built pair read back as XYZ.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "kvx/output/element_labels.hpp"
#include "kvx/output/write_file_coord.hpp"
#include "result_file_fixtures.hpp"
#include "rt/array.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"
#include "xyz_reader.hpp"

namespace {

using kvx_test::lines_of;

// Copies a C++ list into a 1-based rt::Array, which is why the index starts at 1 and not 0.
rt::Array<int, 1> numbers(std::initializer_list<int> z) {
  rt::Array<int, 1> a("nat", static_cast<int>(z.size()));
  int i = 1;
  for (int v : z) a(i++) = v;
  return a;
}

// The callers pass two-character labels such as "O ", with the trailing blank that one-letter
// elements carry in the label tables checked above all by exact comparison.
rt::Array<std::string, 1> labels(std::initializer_list<const char*> s) {
  rt::Array<std::string, 1> a("symbol", static_cast<int>(s.size()));
  int i = 1;
  for (const char* v : s) a(i++) = v;
  return a;
}

// Runs get_element_name on a list of one atom, so each case of the table test gets its own output
// array.
std::string label_of(int z) {
  rt::Array<std::string, 1> out("symbol", 1);
  kvx::get_element_name(1, numbers({z}), out);
  return out(1);
}

TEST(ElementLabels, GetElementNameLabelsZeroTo100AndEverythingElseX) {
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "X "}, {1, "H "}, {6, "C "}, {17, "Cl"}, {26, "Fe"}, {100, "Fm"},
      // Numbers the label table does not hold still give a label.
      {101, "X "}, {118, "X "}, {-2, "X "},
  };
  for (const auto& [z, label] : cases) EXPECT_EQ(label_of(z), label) << "Z = " << z;
}

TEST(ElementLabels, ChangeNatMovesToTheNeighbouringPeriodOfTheSameGroup) {
  const std::vector<std::pair<int, int>> cases = {
      {1, 3},   {2, 10},  {3, 11},  {6, 14},  {7, 15},  {8, 16},  {9, 17},  {11, 19}, {12, 20},
      {13, 5},  {14, 6},  {17, 9},  {19, 11}, {20, 12}, {21, 39}, {26, 44}, {30, 48}, {31, 13},
      {35, 17}, {37, 19}, {39, 21}, {44, 26}, {53, 35}, {55, 37}, {56, 38}, {57, 57}, {64, 64},
      {71, 71}, {72, 40}, {78, 46}, {80, 48}, {83, 51}, {86, 54}, {88, 56}, {89, 89}, {100, 100},
      {104, 104}, {0, 0}, {-1, -1},
  };
  // The mapping is not its own inverse: 1 goes to 3, but 3 goes on to 11, while 11 and 19 swap.
  // Row 3 moves up from group 13 on the left (13 to 5) and the numbers 57, 64, 71, 89 and 100 map
  // to themselves, as do 104, 0 and -1.
  for (const auto& [z, mapped] : cases) {
    rt::Array<int, 1> out("nat1", 1);
    kvx::change_nat(1, numbers({z}), out);
    EXPECT_EQ(out(1), mapped) << "Z = " << z;
  }
}

TEST(ElementLabels, UppercaseAndGetSymbols) {
  const std::vector<std::pair<std::string, std::string>> upper = {
      {"cl", "CL"}, {"c ", "C "}, {"  ", "  "}, {"a b  ", "A B  "}, {"xY1z", "XY1Z"}, {"", ""},
  };
  for (const auto& [in, out] : upper) {
    // uppercase changes its argument in place, so it works on a copy and the const table entry
    // stays available for the failure message.
    std::string s = in;
    kvx::uppercase(s);
    EXPECT_EQ(s, out) << "'" << in << "'";
  }
  // This table reaches further than the one behind get_element_name: 103 still gives "lr" here,
  // whereas 101 already reads "X " there. Outside it the label is a lower-case "x ".
  const std::vector<std::pair<int, std::string>> lower = {{1, "h "}, {17, "cl"}, {103, "lr"}, {0, "x "}, {104, "x "}};
  for (const auto& [z, label] : lower) {
    rt::Array<std::string, 1> out("symbol", 1);
    kvx::get_symbols(1, numbers({z}), out);
    EXPECT_EQ(out(1), label) << "Z = " << z;
  }
}

// A geometry of n atoms in bohr: atom i at (sign * i, 0, 0).
rt::Array<double, 2> line_geometry(int n, double sign) {
  // Only the x row is assigned. The zero y and z columns expected by the tests rely on a new
  // rt::Array starting at zero.
  rt::Array<double, 2> x("x", 3, n);
  for (int i = 1; i <= n; ++i) x(1, i) = sign * i;
  return x;
}

rt::Array<bool, 2> bonds(int n, std::initializer_list<std::pair<int, int>> pairs) {
  rt::Array<bool, 2> b("bond", n, n);
  // Sets both halves, since a bond matrix is symmetric; elements not named rely on the new array
  // starting as false.
  for (const auto& [i, j] : pairs) b(i, j) = b(j, i) = true;
  return b;
}

TEST(WriteGjfDx, WritesBothGeometriesAndEachBondOnceOnTheRowOfItsLowerAtom) {
  // Five atoms on the x axis, 1 bohr apart (0.529177249 angstrom); state 2
  // mirrored. State 1 bonds 1-2, 1-5, 3-4; state 2 bonds 2-3.
  test_support::ScratchDir dir;
  // The writer gets labels and no atomic numbers, and marks the second geometry by other elements:
  // C becomes si, O becomes s. Chlorine is the exception, staying chlorine in lower case, although
  // change_nat takes 17 to 9.
  kvx::write_gjf_dx(dir.file("kvx.dx.x.com"), 5, line_geometry(5, 1.0), line_geometry(5, -1.0),
                    bonds(5, {{1, 2}, {1, 5}, {3, 4}}), bonds(5, {{2, 3}}), labels({"C ", "O ", "H ", "N ", "Cl"}));
  const std::string zeros = "    0.0000000000000    0.0000000000000";
  const std::vector<std::string> expected = {
      "# hf geom=connectivity",
      "",
      "title",
      "",
      "0 1",
      "C         0.5291772490000" + zeros,
      "O         1.0583544980000" + zeros,
      "H         1.5875317470000" + zeros,
      "N         2.1167089960000" + zeros,
      "Cl        2.6458862450000" + zeros,
      "si       -0.5291772490000" + zeros,
      "s        -1.0583544980000" + zeros,
      "li       -1.5875317470000" + zeros,
      "p        -2.1167089960000" + zeros,
      "cl       -2.6458862450000" + zeros,
      "",
      "  1    2  1.0   5  1.0",
      "  2",
      "  3    4  1.0",
      "  4",
      "  5",
      "  6",
      "  7    8  1.0",
      "  8",
      "  9",
      " 10",
  };
  // Bond 1-5 stands on row 1 only, so row 5 holds just its number. Atoms of state 2 are numbered
  // after the five of state 1, so its bond 2-3 appears as 7-8.
  EXPECT_EQ(lines_of(dir.read("kvx.dx.x.com")), expected);
}

TEST(WriteGjfDx, ListsEveryPartnerOfAnAtomWithMoreThanTenBonds) {
  test_support::ScratchDir dir;
  rt::Array<bool, 2> star("bond", 12, 12);
  // Atom 1 is bonded to all eleven others, one more than ten partners, and all of them must fit on
  // its single row.
  for (int j = 2; j <= 12; ++j) star(1, j) = star(j, 1) = true;
  rt::Array<std::string, 1> symbol("symbol", 12);
  symbol.fill("H ");
  kvx::write_gjf_dx(dir.file("kvx.dx.x.com"), 12, line_geometry(12, 1.0), line_geometry(12, 1.0), star, star, symbol);
  const std::vector<std::string> l = lines_of(dir.read("kvx.dx.x.com"));
  // Five header records, 2 x 12 coordinate rows, one blank record and 2 x 12 connectivity rows.
  // Connectivity row 1 is therefore l[30], and l[42] is row 13, atom 1 of the second geometry,
  // whose partner 2 reads 14.
  ASSERT_EQ(l.size(), 5u + 24u + 1u + 24u);
  EXPECT_EQ(l[30], "  1    2  1.0   3  1.0   4  1.0   5  1.0   6  1.0   7  1.0   8  1.0   9  1.0  10  1.0  11  1.0  12  1.0");
  EXPECT_EQ(l[42], " 13   14  1.0  15  1.0  16  1.0  17  1.0  18  1.0  19  1.0  20  1.0  21  1.0  22  1.0  23  1.0  24  1.0");
}

TEST(WriteGjfDx, WidensTheAtomNumbersFrom500AtomsOnInsteadOfPrintingAsterisks) {
  // 499 atoms: numbers up to 998 fit i3 and i4 as they are. 500 atoms: the
  // second geometry's rows reach 1000, so every row number takes i4 and every
  // partner i5, and each number stays a word of its own.
  struct Case {
    int natom;
    std::vector<std::pair<std::size_t, std::string>> rows;  // connectivity row (from 1) and its text
  };
  // The second geometry bonds atom 1 to the last atom, which gives the largest numbers a row can
  // hold: with 499 atoms row 500 names partner 998, with 500 atoms row 501 names partner 1000.
  const std::vector<Case> cases = {
      {499, {{1, "  1    2  1.0"}, {499, "499"}, {500, "500  998  1.0"}, {998, "998"}}},
      {500, {{1, "   1     2  1.0"}, {500, " 500"}, {501, " 501  1000  1.0"}, {1000, "1000"}}},
  };
  for (const Case& c : cases) {
    test_support::ScratchDir dir;
    rt::Array<std::string, 1> symbol("symbol", c.natom);
    symbol.fill("C ");
    kvx::write_gjf_dx(dir.file("kvx.dx.x.com"), c.natom, line_geometry(c.natom, 1.0), line_geometry(c.natom, 1.0),
                      bonds(c.natom, {{1, 2}}), bonds(c.natom, {{1, c.natom}}), symbol);
    const std::vector<std::string> l = lines_of(dir.read("kvx.dx.x.com"));
    // Index of connectivity row 1, after the header, both geometries and the blank record; row
    // numbers count from 1, hence the - 1 when a row is looked up.
    const std::size_t first = 5 + 2 * static_cast<std::size_t>(c.natom) + 1;
    ASSERT_EQ(l.size(), first + 2 * static_cast<std::size_t>(c.natom)) << c.natom;
    for (const auto& [row, text] : c.rows) EXPECT_EQ(l[first + row - 1], text) << c.natom << " atoms, row " << row;
    for (std::size_t k = first; k < l.size(); ++k) {
      EXPECT_EQ(l[k].find('*'), std::string::npos) << l[k];
      // Reading the first word as a number proves that the row number does not run into the
      // partner after it: a joined pair would give a different value from the row's position.
      std::istringstream words(l[k]);
      int number = 0;
      words >> number;
      EXPECT_EQ(number, static_cast<int>(k - first + 1)) << l[k];
    }
  }
}

TEST(WriteXyzFiles, WaterAndChlorineGetTheirOverlayLabels) {
  // Water and HCl in one list: O, H, H, Cl.
  test_support::ScratchDir dir;
  const rt::Array<int, 1> nat = numbers({8, 1, 1, 17});
  // x2 is twice x1, so each atom has distinct coordinates in the two geometries and a swapped
  // block would show.
  const rt::Array<double, 2> x1 = line_geometry(4, 1.0), x2 = line_geometry(4, 2.0);
  kvx::write_gjf_dx(dir.file("a.com"), 4, x1, x2, bonds(4, {}), bonds(4, {}), labels({"O ", "H ", "H ", "Cl"}));
  kvx::write_xyz_dx(dir.file("a.xyz"), 4, x1, x2, nat);
  kvx::write_xyz_dv(dir.file("v.xyz"), 4, x1, x2, nat);
  const std::vector<std::string> com = lines_of(dir.read("a.com"));
  const std::vector<std::string> xyz = lines_of(dir.read("a.xyz"));
  const std::vector<std::string> dv = lines_of(dir.read("v.xyz"));
  // The overlay files label differently. The .com file keeps the second chlorine as "cl", while
  // the .xyz file follows the group mapping, 17 to 9, and shows F. The .xyz file also tells the
  // geometries apart by case, lower for the first and upper for the second; the displacement file
  // holds one geometry with ordinary labels.
  const std::vector<std::string> com_labels = {"O ", "H ", "H ", "Cl", "s ", "li", "li", "cl"};
  const std::vector<std::string> xyz_labels = {"  o ", "  h ", "  h ", "  cl", "  S ", "  LI", "  LI", "  F "};
  const std::vector<std::string> dv_labels = {"  O ", "  H ", "  H ", "  Cl"};
  for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(com[5 + k].substr(0, 2), com_labels[k]) << k;
  ASSERT_EQ(xyz.size(), 10u);
  EXPECT_EQ(xyz[0], "   8");
  EXPECT_EQ(xyz[1], " title");
  for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(xyz[2 + k].substr(0, 4), xyz_labels[k]) << k;
  // The coordinate 1.0 comes out unchanged: unlike the .com writer, this one applies no conversion
  // to angstrom.
  EXPECT_EQ(xyz[2], "  o     1.0000000000    0.0000000000    0.0000000000");
  EXPECT_EQ(xyz[9], "  F     8.0000000000    0.0000000000    0.0000000000");
  ASSERT_EQ(dv.size(), 6u);
  EXPECT_EQ(dv[0], "   4");
  EXPECT_EQ(dv[1], " title");
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(dv[2 + k].substr(0, 4), dv_labels[k]) << k;
  // d21 is x2 itself here: the largest component, 8, reads 1.
  EXPECT_EQ(dv[2], "  O     1.0000000000    0.0000000000    0.0000000000    0.250000    0.000000    0.000000");
  // Atom 4 has the largest component, so 8 / 8 = 1; atom 1 has 2 / 8 = 0.25.
  EXPECT_EQ(dv[5], "  Cl    4.0000000000    0.0000000000    0.0000000000    1.000000    0.000000    0.000000");
}

TEST(WriteXyzFiles, LabelsAnAtomicNumberBeyondTheTableX) {
  test_support::ScratchDir dir;
  const rt::Array<int, 1> nat = numbers({6, 104});
  kvx::write_xyz_dx(dir.file("a.xyz"), 2, line_geometry(2, 1.0), line_geometry(2, 1.0), nat);
  kvx::write_xyz_dv(dir.file("v.xyz"), 2, line_geometry(2, 1.0), line_geometry(2, -1.0), nat);
  const std::vector<std::string> xyz = lines_of(dir.read("a.xyz"));
  const std::vector<std::string> dv = lines_of(dir.read("v.xyz"));
  ASSERT_EQ(xyz.size(), 6u);
  // Records 3 and 5 are the second atom in each geometry block, after the count and title. Number
  // 104 has no mapped partner, so only the case of the x differs.
  EXPECT_EQ(xyz[3].substr(0, 4), "  x ");
  EXPECT_EQ(xyz[5].substr(0, 4), "  X ");
  ASSERT_EQ(dv.size(), 4u);
  EXPECT_EQ(dv[3].substr(0, 4), "  X ");
}

TEST(WriteXyzFiles, IdenticalGeometriesShowZeroDisplacements) {
  test_support::ScratchDir dir;
  const rt::Array<double, 2> x = line_geometry(2, 1.0);
  // With every displacement zero the largest component is zero as well, so scaling by it would be
  // 0/0; the expected record demands plain zeros instead.
  rt::Array<double, 2> none("d21", 3, 2);
  kvx::write_xyz_dv(dir.file("v.xyz"), 2, x, none, numbers({1, 1}));
  const std::vector<std::string> dv = lines_of(dir.read("v.xyz"));
  ASSERT_EQ(dv.size(), 4u);
  EXPECT_EQ(dv[2], "  H     1.0000000000    0.0000000000    0.0000000000    0.000000    0.000000    0.000000");
}

TEST(WriteFileCoord, WritesTheFiveViewerFilesOfAStatePair) {
  // Water-like pair: mass-weighted modes cm a rotation of the identity,
  // sqtmass 1, 2, 3 per atom, state 2 moved by (0.1, -0.2, 0) bohr per atom.
  kvx_test::Pair pair = kvx_test::result_pair(3);
  const int n3 = 9;
  for (int p = 1; p <= 2; ++p) {
    file_class::states& st = pair(p);
    const int z[3] = {8, 1, 1};
    const char* sym[3] = {"O ", "H ", "H "};
    for (int a = 1; a <= 3; ++a) {
      st.nat(a) = z[a - 1];
      st.symbol(a) = sym[a - 1];
      for (int k = 1; k <= 3; ++k) {
        // One value per Cartesian coordinate, repeated over x, y and z: atom 2 fills elements 4 to
        // 6.
        st.sqtmass(3 * (a - 1) + k) = a;
        st.x(k, a) = 0.5 * a * k + (p == 2 ? (k == 1 ? 0.1 : k == 2 ? -0.2 : 0.0) : 0.0);
      }
    }
    for (int i = 1; i <= n3; ++i) {
      // Frequencies run from -0.010 hartree in mode 1 through zero in mode 6 to 0.006 in mode 9,
      // so negative values are written too.
      st.freq(i) = (i - 6) * 0.002;
      st.cm(i, i) = 0.6;
      // With 0.6 on the diagonal each column has unit length (0.36 + 0.64 = 1). The modulo wraps
      // column 9 to row 1, and the sign differs between the states.
      st.cm(i % n3 + 1, i) = p == 1 ? 0.8 : -0.8;
    }
    st.bond(1, 2) = st.bond(2, 1) = true;
    st.bond(1, 3) = st.bond(3, 1) = true;
  }
  input_data::InputData keys = kvx_test::default_keys();
  test_support::ScratchDir dir;
  keys.prefix = rt::fit(dir.file("kvx"), input_data::file_name_len);
  parameters::Run run;
  run.state = pair;
  // The run carries its own atom and coordinate counts, which must agree with the states: n3 is 3
  // x 3 = 9.
  run.natom = 3;
  run.n3 = n3;
  kvx::write_file_coord(run, keys);

  EXPECT_EQ(kvx_test::file_names(dir.path()), (std::vector<std::string>{"kvx.dx.v.xyz", "kvx.dx.x.com", "kvx.dx.x.xyz", "kvx.vib1.xyz",
                                             "kvx.vib2.xyz"}));

  // The Cartesian modes c = sqtmass * cm are formed as they are written:
  // no state holds them.
  for (int p = 1; p <= 2; ++p) EXPECT_FALSE(run.state(p).c.allocated());

  // The mode files: 9 frames of 3 atoms, one scale for all frames. The
  // largest Cartesian component is 3 * 0.8 (atom 3), shown as 2.
  for (int p = 1; p <= 2; ++p) {
    const kvx_test::XyzFile f = kvx_test::read_xyz(dir.read("kvx.vib" + std::to_string(p) + ".xyz"));
    ASSERT_EQ(f.frames.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
      const double cm1 = (static_cast<double>(i) + 1 - 6) * 0.002 * 219474.6307;
      // The comment record is fixed in columns: 8 characters of text, 11 of number, then the unit.
      // Mode 1 gives -0.010 x 219474.6307 = -2194.75, and 0.005 is half a unit of the second
      // decimal.
      EXPECT_NEAR(std::stod(f.frames[i].comment.substr(8, 11)), cm1, 0.005);
      EXPECT_EQ(f.frames[i].comment.substr(0, 8), " freq = ");
      EXPECT_EQ(f.frames[i].comment.substr(19), " cm^-1");
      ASSERT_EQ(f.frames[i].atoms.size(), 3u);
      EXPECT_EQ(f.frames[i].atoms[0].label, "O");
    }
    // Compared as text, so the number of decimals is checked along with the value.
    EXPECT_EQ(f.largest_extra_text, "2.0000000000");
    // Frame 1 (mode 1): atom 1 x is c(1,1) = 1 * 0.6 -> 0.6 / 2.4 * 2.
    EXPECT_EQ(f.frames[0].atoms[0].extra[0], 0.5);
  }
  const kvx_test::XyzFile dx = kvx_test::read_xyz(dir.read("kvx.dx.x.xyz"));
  ASSERT_EQ(dx.frames.size(), 1u);
  ASSERT_EQ(dx.frames[0].atoms.size(), 6u);
  EXPECT_EQ(dx.frames[0].atoms[3].label, "S");
  const kvx_test::XyzFile dv = kvx_test::read_xyz(dir.read("kvx.dx.v.xyz"));
  ASSERT_EQ(dv.frames.size(), 1u);
  EXPECT_EQ(dv.largest_extra_text, "1.000000");
  // The displacement is state 2 minus state 1, (0.1, -0.2, 0) for each atom. Divided by the
  // largest magnitude, 0.2, y becomes -1 with its sign kept and x becomes 0.5.
  EXPECT_EQ(dv.frames[0].atoms[0].extra[1], -1.0);
  EXPECT_EQ(dv.frames[0].atoms[0].extra[0], 0.5);
  const std::vector<std::string> com = lines_of(dir.read("kvx.dx.x.com"));
  // Atom 1 of state 1 has x = 0.5 bohr, and 0.5 x 0.529177249 = 0.2645886245 angstrom.
  EXPECT_EQ(com[5].substr(0, 25), "O         0.2645886245000");
  EXPECT_EQ(com.back(), "  6");
  // The last three records are the atoms of state 2, numbered 4 to 6. The oxygen's bonds to atoms
  // 2 and 3 shift by 3 to partners 5 and 6, and the hydrogens list none because each bond stands
  // on its lower atom.
  EXPECT_EQ(com[com.size() - 3], "  4    5  1.0   6  1.0");
}

}  // namespace
