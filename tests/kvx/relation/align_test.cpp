// The atom-mapping aligner: the same molecule, turned axes, renumbered
// atoms, the in-order fallbacks and the stops.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "kvx/relation/align.hpp"
#include "rt/array.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace align_test {
namespace {

using Matrix = rt::Array<double, 2>;

// Molecule 1 of every case: five atoms, no two closer than 1.9 bohr.
const std::vector<std::array<double, 3>> reference = {
    {0.0, 0.0, 0.0}, {2.1, 0.3, -0.2}, {-0.6, 2.0, 0.4}, {-0.8, -1.1, 1.7}, {0.9, -0.4, -2.2}};
const std::vector<int> elements = {6, 8, 1, 1, 7};

struct Case {
  Matrix x1{"x1", 3, 5}, x2{"x2", 3, 5}, x2a{"x2a", 3, 5}, wk{"wk", 15, 15}, c2{"c2", 15, 2};
  rt::Array<int, 1> nat1{"nat1", 5}, nat2{"nat2", 5}, ord{"ord", 5};
  rt::Array<double, 1> atmas{"atmas", 5};
  std::string out;
  int status = -1;
  std::string text;

  Case() {
    for (int i = 1; i <= 5; ++i) {
      nat1(i) = nat2(i) = elements[static_cast<std::size_t>(i - 1)];
      atmas(i) = 1.0;
      for (int k = 1; k <= 3; ++k)
        x1(k, i) = x2(k, i) = reference[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(k - 1)];
    }
    // Companions: the geometry itself and one vector per atom along x.
    for (int i = 1; i <= 5; ++i)
      for (int k = 1; k <= 3; ++k) {
        c2(3 * (i - 1) + k, 1) = x2(k, i);
        c2(3 * (i - 1) + k, 2) = k == 1 ? i : 0.0;
      }
  }
  // Molecule 2 as (x, y, z) -> (y, x, -z) of molecule 1, the companions too.
  void exchange_x_y_reverse_z() {
    for (int i = 1; i <= 5; ++i) {
      const double x = x2(1, i), y = x2(2, i), z = x2(3, i);
      x2(1, i) = y;
      x2(2, i) = x;
      x2(3, i) = -z;
      for (int j = 1; j <= 2; ++j) {
        const int r = 3 * (i - 1);
        const double a = c2(r + 1, j), b = c2(r + 2, j), c = c2(r + 3, j);
        c2(r + 1, j) = b;
        c2(r + 2, j) = a;
        c2(r + 3, j) = -c;
      }
    }
  }
  // Molecule 2's atom i becomes atom order[i].
  void renumber(const std::array<int, 5>& order) {
    const Matrix x = x2, c = c2;
    const rt::Array<int, 1> nat = nat2;
    for (int i = 1; i <= 5; ++i) {
      const int to = order[static_cast<std::size_t>(i - 1)];
      nat2(to) = nat(i);
      for (int k = 1; k <= 3; ++k) {
        x2(k, to) = x(k, i);
        for (int j = 1; j <= 2; ++j) c2(3 * (to - 1) + k, j) = c(3 * (i - 1) + k, j);
      }
    }
  }
  void run(bool map_atoms = true, int n1 = 5, int n2 = 5) {
    testing::internal::CaptureStdout();
    try {
      kvx::align(x1, x2, x2a, nat1, nat2, atmas, n1, n2, ord, wk, c2, 15, 2, map_atoms);
    } catch (const rt::Termination& t) {
      status = t.status();
      text = t.text();
    }
    rt::flush(rt::stdout_unit);
    out = testing::internal::GetCapturedStdout();
  }
  int count(const std::string& prefix) const {
    int c = 0;
    for (std::size_t at = 0; (at = out.find("\n" + prefix, at)) != std::string::npos; ++at) ++c;
    return c + (out.rfind(prefix, 0) == 0 ? 1 : 0);
  }
  void expect_molecule_one_back(double tol = 0.0) const {
    for (int i = 1; i <= 5; ++i) {
      EXPECT_EQ(nat2(i), nat1(i)) << i;
      for (int k = 1; k <= 3; ++k) {
        EXPECT_NEAR(x2(k, i), x1(k, i), tol) << i << "," << k;
        EXPECT_NEAR(c2(3 * (i - 1) + k, 1), x1(k, i), tol) << i << "," << k;
        EXPECT_EQ(c2(3 * (i - 1) + k, 2), k == 1 ? i : 0.0) << i << "," << k;
      }
    }
  }
};

TEST(Align, TheSameMoleculeIsAcceptedAtOnce) {
  Case c;
  c.run();
  EXPECT_EQ(c.status, -1) << c.text;
  EXPECT_EQ(c.count(" loop"), 1);
  EXPECT_NE(c.out.find(" loop 1 0\n"), std::string::npos);
  EXPECT_NE(c.out.find(" final xyz swap pattern=           1\n"), std::string::npos);
  EXPECT_NE(c.out.find(" reorder list:\n   1   2   3   4   5\n"), std::string::npos);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(c.ord(i), i);
  c.expect_molecule_one_back();
}

TEST(Align, ExchangedAxesAreTurnedBack) {
  Case c;
  c.exchange_x_y_reverse_z();
  c.run();
  EXPECT_EQ(c.status, -1) << c.text;
  // The permutation (2, 1, 3) with only z reversed is the first change that
  // pairs every atom.
  EXPECT_EQ(c.count(" loop"), 8 * 2 + 5);
  EXPECT_NE(c.out.find(" final axis swaps:           1           1          -1\n"), std::string::npos) << c.out;
  EXPECT_NE(c.out.find(" final xyz swap pattern=           3\n"), std::string::npos);
  c.expect_molecule_one_back();
}

TEST(Align, RenumberedAtomsComeBackInTheReferenceOrder) {
  Case c;
  c.renumber({3, 5, 1, 2, 4});
  c.exchange_x_y_reverse_z();
  c.run();
  EXPECT_EQ(c.status, -1) << c.text;
  const int expected[5] = {3, 4, 1, 5, 2};  // where each of molecule 2's atoms belongs
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(c.ord(i), expected[i - 1]) << i;
  c.expect_molecule_one_back();
}

TEST(Align, DifferentMassesAreNeverPartnersAndTheOrderDecides) {
  Case c;
  // The two hydrogens change places, and the mass list tells them apart:
  // each finds only the partner of the wrong mass near it.
  c.renumber({1, 2, 4, 3, 5});
  c.atmas(4) = 2.0;
  c.run();
  EXPECT_EQ(c.status, -1) << c.text;
  EXPECT_EQ(c.count(" UNMAPPED #2 atom "), 48);  // one line per change, its first unpaired atom
  EXPECT_NE(c.out.find(" TRYING LOCATION ONLY--- READ IN ORDER\n Order=           1           2           3           4           5\n"),
            std::string::npos);
  EXPECT_NE(c.out.find(" settling for map="), std::string::npos);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(c.ord(i), i);
}

TEST(Align, InOrderItSettlesForTheBestChangeWithinSixBohr) {
  Case c;
  for (int i = 1; i <= 5; ++i) c.x2(1, i) += 1.5;  // every atom 1.5 off: no pairing
  c.run();
  EXPECT_EQ(c.status, -1) << c.text;
  EXPECT_NE(c.out.find(" settling for map=           0  swap=           1  maxerr=   1.5000000000000000     \n"),
            std::string::npos)
      << c.out;
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(c.ord(i), i);
  EXPECT_NEAR(c.x2(1, 2), c.x1(1, 2) + 1.5, 1e-15);
}

TEST(Align, ElementsOutOfOrderAreReportedAndTheSearchGoesOn) {
  Case c;
  c.nat2(3) = 9;  // no fluorine in molecule 1
  c.run();
  EXPECT_EQ(c.status, -1) << c.text;
  EXPECT_NE(c.out.find(" ORDER ERROR in atomic numbers\n  6     0.000000  0.000000  0.000000     6"), std::string::npos)
      << c.out;
}

TEST(Align, AMoleculeNoChangeMapsStopsUnlessTheKeySaysOtherwise) {
  Case c;
  c.x2(2, 4) += 10.0;
  c.run();
  EXPECT_EQ(c.status, rt::exit_data_error);
  EXPECT_EQ(c.text, "Unmapped atom");
  EXPECT_EQ(c.count("  6     0.000000"), 1);  // the pair listing, once

  Case d;
  d.x2(2, 4) += 10.0;
  d.run(false);
  EXPECT_EQ(d.status, -1) << d.text;
  EXPECT_EQ(d.count("  6     0.000000"), 5);  // once for each atom
  EXPECT_NE(d.out.find(" final xyz swap pattern=           6\n"), std::string::npos);
  EXPECT_NE(d.out.find(" final axis swaps:          -1          -1          -1\n"), std::string::npos);
}

TEST(Align, RefusesAPairingThatIsNotOneToOne) {
  Case c;
  // Atoms 3 and 4 of molecule 2 both next to atom 3 of molecule 1.
  for (int k = 1; k <= 3; ++k) c.x2(k, 4) = c.x1(k, 3) + 0.2;
  c.run();
  EXPECT_EQ(c.status, rt::exit_data_error);
  EXPECT_EQ(c.text, "Atom pairing not one-to-one");
  EXPECT_NE(c.out.find(" align: atoms           3 and           4 of molecule 2 both pair with atom           3 of molecule 1\n"),
            std::string::npos)
      << c.out;
}

// Molecule 1 with more atoms than molecule 2 once paired atoms beyond
// molecule 2's arrays; either way round the molecules cannot be aligned.
TEST(Align, RefusesMoleculesOfDifferentSizesBeforeAnythingElse) {
  for (const auto& [n1, n2] : {std::pair{5, 4}, std::pair{4, 5}}) {
    Case c;
    c.run(true, n1, n2);
    EXPECT_EQ(c.status, rt::exit_data_error);
    EXPECT_EQ(c.text, "Molecules of different sizes");
    EXPECT_EQ(c.out, " align: molecule 1 has           " + std::to_string(n1) + " atoms and molecule 2 has           " +
                         std::to_string(n2) + " ; only two copies of one molecule can be aligned\n");
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(c.ord(i), 0) << i;
  }
}

}  // namespace
}  // namespace align_test
