// Z-matrix molecules for the B-matrix tests: a definition, its values and
// the Cartesian coordinates built from them, with everything bmat needs.
#pragma once

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "kvx/legacy/zmatrix.hpp"
#include "legacy_fixtures.hpp"

namespace legacy_test {

inline double radians(double degrees) { return degrees * 3.141592653589793 / 180.0; }

struct ZMatrixMolecule {
  int n = 0;
  rt::Array<int, 2> c1{"c1"};
  Vector z0{"z0"};  // the values the coordinates were built from
  Matrix x{"x"};
  Vector atmas{"atmas"};
  rt::Array<int, 1> nat{"nat"};
  // bmat's outputs
  Vector z{"z"};
  Matrix b{"b"}, binv{"binv"};
  rt::Array<bool, 2> bond{"bond"};
  rt::Array<std::string, 1> zname{"zname"};
  Matrix wk{"wk"};
  rt::Array<int, 2> iwk{"iwk"};

  // rows: the atom and its references, row by row; values in the numbering
  // of the internal coordinates (lengths, angles in degrees).
  ZMatrixMolecule(std::initializer_list<std::vector<int>> rows, std::initializer_list<double> values) {
    n = static_cast<int>(rows.size());
    c1 = rt::Array<int, 2>("c1", rt::Bounds{0, 3}, n);
    int i = 1;
    for (const auto& row : rows) {
      for (std::size_t k = 0; k < row.size(); ++k) c1(static_cast<int>(k), i) = row[k];
      ++i;
    }
    z0 = Vector("z0", 3 * n);
    int q = 1;
    for (double v : values) {
      // Bends and torsions in radians; the stretches stand at the first
      // coordinate of each row.
      const bool length = q == 1 || q == 2 || (q > 3 && q % 3 == 1);
      z0(q) = length ? v : radians(v);
      ++q;
    }
    x = Matrix("x", 3, n);
    legacy::z2car(z0, x, n, c1);
    atmas = Vector("atmas", n);
    nat = rt::Array<int, 1>("nat", n);
    for (int a = 1; a <= n; ++a) {
      atmas(a) = a % 2 == 1 ? 12.0 : 1.00782503;
      nat(a) = a % 2 == 1 ? 6 : 1;
    }
  }

  // Runs bmat with room for m atoms.
  void run(int nosym = -1, int m = 0) {
    if (m == 0) m = n;
    z = Vector("z", 3 * n);
    b = Matrix("b", 3 * m, 3 * n);
    binv = Matrix("binv", 3 * m, 3 * n);
    bond = rt::Array<bool, 2>("bond", m, n);
    zname = rt::Array<std::string, 1>("zname", 3 * n);
    wk = Matrix("wk", 3 * n, 4);
    iwk = rt::Array<int, 2>("iwk", 3 * n, 4);
    legacy::bmat(x, z, b, binv, m, n, atmas, c1, nat, nosym, bond, zname, wk, iwk);
  }
};

}  // namespace legacy_test
