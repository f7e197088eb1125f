// The molecules of the synthetic pairs written in the layouts of the other
// frequency outputs the readers take (NWChem, Turbomole aoforce, ORCA
// Hessian file, GAMESS, Q-Chem), with the sections the analysis program
// reads: atom count, atoms and geometry, masses and the Hessian. For timing
// the readers on files of any size.
#pragma once

#include <string>
#include <vector>

#include "synthetic_pair.hpp"

namespace bench {

void write_nwchem(const std::string& path, const Molecule& m);
void write_turbomole(const std::string& path, const Molecule& m);
void write_orca_hessian(const std::string& path, const Molecule& m);
void write_gamess(const std::string& path, const Molecule& m);
void write_qchem(const std::string& path, const Molecule& m);

// State 1 of the flake of natom atoms in every layout (the Gaussian log with
// its checkpoint among them) into dir; returns the frequency files' paths.
std::vector<std::string> write_every_format(const std::string& dir, int natom);

}  // namespace bench
