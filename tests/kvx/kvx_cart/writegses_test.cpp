// kvx.com, the two-geometry Gaussian input: water written out by hand from
// the record layout, the symbol exchange, and the connectivity lines of
// atoms with five and with more partners.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kvx/kvx_cart/writegses.hpp"
#include "rt/array.hpp"
#include "scratch_dir.hpp"

namespace {

using Matrix = rt::Array<double, 2>;

struct Input {
  Matrix xg{"xg"}, xe{"xe"};
  rt::Array<bool, 2> bond{"bond"};
  rt::Array<std::string, 1> symbol{"symbol"};
};

Input input(const std::vector<std::string>& symbols) {
  const int n = static_cast<int>(symbols.size());
  Input in;
  in.xg.allocate(3, n);
  in.xe.allocate(3, n);
  in.bond.allocate(n, n);
  in.symbol.allocate(n);
  for (int i = 1; i <= n; ++i) in.symbol(i) = symbols[static_cast<std::size_t>(i - 1)];
  return in;
}

void bond(Input& in, int i, int j) { in.bond(i, j) = in.bond(j, i) = true; }

std::string written(const Input& in, const char* unt = "Au ") {
  test_support::ScratchDir dir;
  const int n = static_cast<int>(in.symbol.extent(1));
  kvx_cart::writegses(unt, n, in.xg, in.xe, in.bond, in.bond, in.symbol, kvx_cart::gauss_unit, dir.file("kvx.com") + "  ");
  return dir.read("kvx.com");
}

// Water in angstrom: the second set with lithium for hydrogen and sulfur for
// oxygen, numbered 4 to 6; each O-H bond once, on the oxygen's line, each
// partner in i4 right after the previous bond order.
TEST(Writegses, WaterInAngstromAsTheRecordLayoutGivesIt) {
  Input w = input({"o ", "h ", "h "});
  const double xg[3][3] = {{0.0, 0.0, 0.1173}, {0.0, 0.7572, -0.4692}, {0.0, -0.7572, -0.4692}};
  const double xe[3][3] = {{0.0, 0.0, 0.125}, {0.0, 0.79, -0.5}, {-0.0, -0.79, -0.5}};
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 3; ++k) {
      w.xg(k, i) = xg[i - 1][k - 1];
      w.xe(k, i) = xe[i - 1][k - 1];
    }
  bond(w, 1, 2);
  bond(w, 1, 3);
  const std::string expected =
      "# hf geom=connectivity\n"
      "\n"
      "title\n"
      "\n"
      "0 1\n"
      "o         0.0000000000000    0.0000000000000    0.1173000000000\n"
      "h         0.0000000000000    0.7572000000000   -0.4692000000000\n"
      "h         0.0000000000000   -0.7572000000000   -0.4692000000000\n"
      "s         0.0000000000000    0.0000000000000    0.1250000000000\n"
      "li        0.0000000000000    0.7900000000000   -0.5000000000000\n"
      "li       -0.0000000000000   -0.7900000000000   -0.5000000000000\n"
      "\n"
      "  1    2  1.0   3  1.0\n"
      "  2\n"
      "  3\n"
      "  4    5  1.0   6  1.0\n"
      "  5\n"
      "  6\n";
  EXPECT_EQ(written(w, "Ang"), expected);
}

// Bohr (any unit flag but "Ang") is turned into angstrom with 0.529177 held
// in single precision: 1 bohr is 0.5291770100594 to 13 decimals.
TEST(Writegses, BohrIsConvertedWithTheProgramsOwnFactor) {
  Input in = input({"c ", "C "});
  in.xg(1, 1) = 1.0;
  in.xe(3, 2) = -2.0;
  const std::string text = written(in, "Au ");
  EXPECT_NE(text.find("c         0.5291770100594    0.0000000000000    0.0000000000000\n"), std::string::npos);
  EXPECT_NE(text.find("C         0.0000000000000    0.0000000000000   -1.0583540201187\n"), std::string::npos)
      << "an upper-case carbon symbol is not exchanged";
  EXPECT_NE(text.find("si        0.0000000000000"), std::string::npos);
}

TEST(Writegses, SymbolExchangeIsExactAndCaseSensitive) {
  struct Case {
    const char* first;
    const char* second;
  };
  const Case cases[] = {{"h ", "li"}, {"li", "h "}, {"c ", "si"}, {"si", "c "}, {"n ", "p "}, {"p ", "n "},
                        {"o ", "s "}, {"s ", "o "}, {"C ", "C "}, {"cl", "cl"}, {"H ", "H "}, {"fe", "fe"}};
  for (const Case& c : cases) EXPECT_EQ(kvx_cart::second_set_symbol(c.first), c.second) << c.first;
}

// Atom 1 with exactly five higher-numbered partners: 3 + 1 + 5 x 9 = 49
// characters. Atom 1 of a second molecule with seven: all seven written.
TEST(Writegses, EveryPartnerIsWrittenHoweverMany) {
  Input five = input(std::vector<std::string>(6, "c "));
  for (int j = 2; j <= 6; ++j) bond(five, 1, j);
  const std::string text = written(five);
  const std::string line = "  1    2  1.0   3  1.0   4  1.0   5  1.0   6  1.0\n";
  EXPECT_EQ(line.size(), 50u);
  EXPECT_NE(text.find("\n" + line), std::string::npos);
  EXPECT_NE(text.find("\n  7    8  1.0   9  1.0  10  1.0  11  1.0  12  1.0\n"), std::string::npos);

  Input seven = input(std::vector<std::string>(9, "c "));
  for (int j = 3; j <= 9; ++j) bond(seven, 1, j);
  bond(seven, 2, 9);
  const std::string t7 = written(seven);
  EXPECT_NE(t7.find("\n  1    3  1.0   4  1.0   5  1.0   6  1.0   7  1.0   8  1.0   9  1.0\n  2    9  1.0\n"),
            std::string::npos);
  EXPECT_EQ(t7.substr(t7.size() - 4), " 18\n") << "the last atom's line closes the file";
}

// 499 atoms: the numbers of both geometries, up to 998, fit i3 and i4 as
// they are. 500 atoms: the second geometry's rows reach 1000, so every row
// number takes i4 and every partner i5, each a word of its own instead of
// asterisks or a number run into the bond order before it.
TEST(Writegses, AtomNumbersFrom1000OnWidenTheirColumns) {
  struct Case {
    int natom;
    std::vector<std::pair<std::size_t, std::string>> rows;  // connectivity row (from 1) and its text
  };
  const std::vector<Case> cases = {
      {499, {{1, "  1    2  1.0 499  1.0"}, {499, "499"}, {500, "500  501  1.0 998  1.0"}, {998, "998"}}},
      {500, {{1, "   1     2  1.0  500  1.0"}, {500, " 500"}, {501, " 501   502  1.0 1000  1.0"}, {1000, "1000"}}},
  };
  for (const Case& c : cases) {
    Input in = input(std::vector<std::string>(static_cast<std::size_t>(c.natom), "c "));
    bond(in, 1, 2);
    bond(in, 1, c.natom);
    const std::string text = written(in);
    std::vector<std::string> l;
    std::istringstream all(text);
    for (std::string line; std::getline(all, line);) l.push_back(line);
    const std::size_t first = 5 + 2 * static_cast<std::size_t>(c.natom) + 1;
    ASSERT_EQ(l.size(), first + 2 * static_cast<std::size_t>(c.natom)) << c.natom;
    for (const auto& [row, line] : c.rows) EXPECT_EQ(l[first + row - 1], line) << c.natom << " atoms, row " << row;
    for (std::size_t k = first; k < l.size(); ++k) {
      EXPECT_EQ(l[k].find('*'), std::string::npos) << l[k];
      std::istringstream words(l[k]);
      int number = 0;
      words >> number;
      EXPECT_EQ(number, static_cast<int>(k - first + 1)) << l[k];
    }
  }
}

}  // namespace
