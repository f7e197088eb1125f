// Synthetic state pairs for timing the analysis program on molecules of any
// size: planar C/H flakes (carbon on a honeycomb lattice, hydrogen on every
// free valence) with a valence force field, written as a Gaussian frequency
// log and its formatted checkpoint for each state.
//
// The Hessian of a state is the sum of k b b^T over its internal
// coordinates (bond stretches, in-plane bends, out-of-plane deviations of
// each carbon and of the ends of each torsion), b being the coordinate's
// Wilson B row at the state's geometry: a minimum by construction, free of
// translations and rotations. State 2 is state 1 expanded by 0.2 % about its
// centre, with every force constant scaled by 0.95 and a deterministic
// +-3 % scatter that keeps the flake's symmetry, so that the pair has
// displacements, Huang-Rhys factors and a Duschinsky matrix that is not the
// identity, and a run with the point-group step goes through.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Molecule {
  std::vector<int> nat;     // atomic numbers
  std::vector<double> x;    // 3 x natom, angstrom, as the log prints it (six decimals)
  std::vector<double> fc;   // 3N x 3N column-major, hartree/bohr^2, as the checkpoint prints it
  int natom() const { return static_cast<int>(nat.size()); }
};

struct StatePair {
  Molecule state1;
  Molecule state2;
};

// The pair for a flake of natom atoms; natom must be even and at least 4.
StatePair synthetic_pair(int natom);

// Masses the files give: the most abundant isotopes.
double isotope_mass(int nat);

// A Gaussian frequency log of the molecule (banner, atom count, atomic
// weights, input and standard orientation, the vibrational frequencies that
// LAPACK's eigensolver gives the printed Hessian) and its checkpoint.
void write_gaussian_log(const std::string& path, const Molecule& m);
void write_checkpoint(const std::string& path, const Molecule& m);

// Writes the pair into dir as <stem>_s0.log/.fchk and <stem>_s1.log/.fchk and
// an input file "kvx.inp" naming them; returns the stem.
std::string write_pair(const std::string& dir, int natom);

}  // namespace bench
