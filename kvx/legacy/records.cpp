#include "kvx/legacy/records.hpp"

#include <array>
#include <string_view>

#include "geometry/constants.hpp"
#include "rt/text.hpp"

namespace legacy {

namespace {

// The sign each operation of D2h (columns 0..7: identity, C2 about z, y, x,
// inversion, mirror planes xy, xz, yz) gives to a function of each type
// (rows 0..9: totally symmetric, x, y, z, xx, yy, zz, xy, xz, yz).
constexpr int function_signs[10][8] = {
    {1, 1, 1, 1, 1, 1, 1, 1},     {1, -1, -1, 1, -1, 1, 1, -1}, {1, -1, 1, -1, -1, 1, -1, 1},
    {1, 1, -1, -1, -1, -1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1},     {1, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1},     {1, 1, -1, -1, 1, 1, -1, -1}, {1, -1, 1, -1, 1, -1, 1, -1},
    {1, -1, -1, 1, 1, -1, -1, 1},
};

// Representation labels of the groups C1, Cs, C2, C2v, D2h, Ci, C2h, D2.
constexpr std::array<std::array<std::string_view, 8>, 8> representation_labels = {{
    {"N", "N", "N", "N", "N", "N", "N", "N"},
    {"A'", "A\""},
    {"A", "B"},
    {"A1", "A2", "B1", "B2"},
    {"Ag", "Au", "B1g", "B1u", "B2g", "B2u", "B3g", "B3u"},
    {"g", "u"},
    {"Ag", "Au", "Bg", "Bu"},
    {"A", "B1", "B2", "B3"},
}};

// The package's element symbols, H to Lr (its own table: it ends at 103).
constexpr std::array<std::string_view, max_element> element_symbols = {
    "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",
    "S",  "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn",
    "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh",
    "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd",
    "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re",
    "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th",
    "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr",
};

Records& instance() {
  static Records r;
  return r;
}

}  // namespace

Records::Records()
    : jsymt("jsymt", rt::Bounds{0, 9}, rt::Bounds{0, 7}),
      nmrep("nmrep", max_reps, 8),
      atsym("atsym", rt::Bounds{-1, max_element}) {
  for (int t = 0; t <= 9; ++t)
    for (int op = 0; op <= 7; ++op) jsymt(t, op) = function_signs[t][op];
  for (int g = 1; g <= 8; ++g)
    for (int ir = 1; ir <= max_reps; ++ir)
      nmrep(ir, g) = rt::fit(representation_labels[static_cast<std::size_t>(g - 1)][static_cast<std::size_t>(ir - 1)], 3);
  atsym(-1) = "X ";
  atsym(0) = "0 ";
  for (int z = 1; z <= max_element; ++z) atsym(z) = rt::fit(element_symbols[static_cast<std::size_t>(z - 1)], 2);
  // Nothing in the suite assigns these; the summary writer divides by the
  // square root of amu2au, so they carry the suite's factors from start-up.
  cons.au2ang = constants::bohr_to_angstrom;
  cons.au2cm = constants::hartree_to_wavenumber;
  cons.amu2au = constants::amu_to_electron_mass;
}

Records& records() { return instance(); }

void reset_records() { instance() = Records(); }

}  // namespace legacy
