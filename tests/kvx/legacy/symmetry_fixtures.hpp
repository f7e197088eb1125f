// Molecules for the point-group tests, as ptgrp takes them: coordinates one
// atom per row (na x 3) and a Cartesian basis, three functions per atom.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "kvx/legacy/symmetry.hpp"
#include "legacy_fixtures.hpp"

namespace legacy_test {

struct SymmetryMolecule {
  int na = 0;
  Matrix xz{"xz"};
  rt::Array<int, 1> nat{"nat"};
  Vector atmas{"atmas"};
  rt::Array<int, 1> nbt{"nbt", 420}, nbf{"nbf", 140}, ibf{"ibf", 140};
  Matrix r{"r", 3, 3};
  std::string pgrp = "   ";

  // atoms: atomic number, x, y, z; the mass is the atomic number.
  SymmetryMolecule(std::initializer_list<std::array<double, 4>> atoms) {
    na = static_cast<int>(atoms.size());
    xz = Matrix("xz", na, 3);
    nat = rt::Array<int, 1>("nat", na);
    atmas = Vector("atmas", na);
    int i = 1;
    for (const auto& a : atoms) {
      nat(i) = static_cast<int>(a[0]);
      atmas(i) = a[0];
      for (int k = 1; k <= 3; ++k) xz(i, k) = a[static_cast<std::size_t>(k)];
      nbf(i) = 3;
      ibf(i) = 3 * (i - 1) + 1;
      for (int k = 1; k <= 3; ++k) nbt(3 * (i - 1) + k) = k;
      ++i;
    }
  }
  int n() const { return 3 * na; }
  void run() { legacy::ptgrp(xz, nat, atmas, nbt, nbf, ibf, na, n(), r, pgrp); }
};

// Water in the yz plane, its axis along z.
inline SymmetryMolecule water_yz() {
  return SymmetryMolecule({{8, 0, 0, 0.12}, {1, 0, 0.76, -0.47}, {1, 0, -0.76, -0.47}});
}

}  // namespace legacy_test
