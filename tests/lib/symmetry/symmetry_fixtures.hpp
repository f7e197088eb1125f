// Molecules, the D2h operation and group tables as printed, and a wrapper that
// runs point_group1 with arrays of the right sizes, shared by the symmetry
// tests.
#pragma once

#include "termination.hpp"

#include <array>
#include <string>
#include <vector>

#include "rt/array.hpp"
#include "rt/stop.hpp"

namespace symmetry_test {

struct Atom {
  int nat;
  double mass;
  std::array<double, 3> r;
};
using Molecule = std::vector<Atom>;

// x (3, n) of a molecule.
rt::Array<double, 2> coordinates(const Molecule& m);

// The arguments the search takes: x (3, n), nat (n), mass (n).
struct AtomArrays {
  explicit AtomArrays(const Molecule& m);
  rt::Array<double, 2> x;
  rt::Array<int, 1> nat;
  rt::Array<double, 1> mass;
};

// The image tables jreln (n, 8) and jreln3 (3n, 8) of search_op1.
struct AtomImages {
  rt::Array<int, 2> jreln;
  rt::Array<int, 2> jreln3;
};
AtomImages atom_images(const Molecule& m, double tol);

// Everything point_group1 returns.
struct Search {
  explicit Search(int n);
  int n;
  rt::Array<double, 2> c;
  int nr = -1;
  rt::Array<int, 1> ir_lw, ir_hi;
  rt::Array<std::string, 1> ir_name;
  std::string pgrp;
  rt::Array<bool, 1> mirror;
  rt::Array<int, 3> id3;
  rt::Array<int, 5> id9;

  // Number of basis vectors of representation ir (0 for an empty range).
  int count(int ir) const { return ir_hi(ir) == 0 ? 0 : ir_hi(ir) - ir_lw(ir) + 1; }
};

Search search(const Molecule& m, double tol = 0.01);

// The Hessian image table built the long way: in_coord_basis2 scanning
// the registered pairs for every ordered pair, on the atom images that
// search_op1 finds.
rt::Array<int, 5> id9_by_scan(const Molecule& m, double tol);

// --- The operation and group tables, row by row as printed -----------------

// Operation number of an operation name ("E", "C2z", ...).
int operation_number(const std::string& name);
// The diagonal (x, y, z) of operations 1..8.
std::array<int, 3> operation_diagonal(int k);

struct GroupEntry {
  int npg;
  std::string name;
  std::vector<int> ops;                      // operation numbers in order
  std::vector<std::string> labels;           // representation labels
  std::vector<std::vector<int>> characters;  // [ir][ig]
};
// The sixteen rows of the group table, parsed from its printed text.
const std::vector<GroupEntry>& group_table();

// --- Operations applied to data, computed from the positions alone --------

// perm[i] = the atom (0-based) onto which operation k carries atom i, found
// by exact comparison of positions; -1 when there is none.
std::vector<int> exact_images(const Molecule& m, int k);

// The formaldehyde geometry (bohr) of the last "Output coordinates in
// angstroms" table of an NWChem log, with the masses printed below it.
Molecule read_nwchem_geometry(const std::string& path);

// A small deterministic generator, so that the molecules are the same on
// every machine.
class Lcg {
public:
  explicit Lcg(unsigned long long seed) : state_(seed) {}
  // Uniform in [lo, hi).
  double uniform(double lo, double hi);

private:
  unsigned long long state_;
};

}  // namespace symmetry_test
