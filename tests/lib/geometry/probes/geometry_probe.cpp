// Runs one geometry routine in a process of its own, so that a test can see
// what it printed on standard output and the exit status it ended with.
//
//   geometry_probe nat_to_symbol Z1 Z2     symbols of two atoms (2 characters)
//   geometry_probe mass_weight fc|c|g      atom 2 of 3 without a mass
//   geometry_probe bonds Z1 Z2 Z3          three atoms on a line, 1.0 apart
//   geometry_probe xhessian z|x|tilted|atom  carbon dioxide along z, along x
//                                          or along (1,2,2); a single atom
#include <array>
#include <string>
#include <vector>

#include "geometry/bonds.hpp"
#include "geometry/elements.hpp"
#include "geometry/mass_weighting.hpp"
#include "geometry/projection.hpp"
#include "geometry/wilson_g.hpp"
#include "rt/array.hpp"
#include "rt/main.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace {

void nat_to_symbol(const std::vector<std::string>& args) {
  rt::Array<int, 1> nat("nat", 2);
  rt::Array<std::string, 1> symbol("symbol", 2);
  nat(1) = std::stoi(args.at(1));
  nat(2) = std::stoi(args.at(2));
  symbol(1) = symbol(2) = "??";
  try {
    lib::nat_to_symbol(2, nat, symbol);
  } catch (const rt::Termination&) {
    rt::write_line(rt::stdout_unit, "first symbol: " + symbol(1));
    throw;
  }
  rt::write_line(rt::stdout_unit, symbol(1) + "|" + symbol(2));
}

void mass_weight(const std::string& what) {
  const double masses[3] = {12.0, 0.0, 1.0};
  rt::Array<double, 1> sqtmass("sqtmass", 9), mass("mass", 3);
  for (int i = 1; i <= 3; ++i) {
    mass(i) = masses[i - 1];
    for (int c = 1; c <= 3; ++c) sqtmass(3 * (i - 1) + c) = masses[i - 1];
  }
  rt::Array<double, 2> a("a", 9, 9), b("b", 9, 9);
  a.fill(1.0);
  int info = 0;
  if (what == "fc") lib::fc_to_fcm(9, sqtmass, a, b, 1, info);
  if (what == "c") lib::c_to_cm(9, sqtmass, a, b, 1, info);
  if (what == "g") lib::get_wilson_g_matrix(3, 9, mass, a, b);
  rt::write_line(rt::stdout_unit, "finished");
}

void bonds(const std::vector<std::string>& args) {
  rt::Array<int, 1> nat("nat", 3);
  rt::Array<double, 2> x("x", 3, 3);
  for (int i = 1; i <= 3; ++i) {
    nat(i) = std::stoi(args.at(static_cast<std::size_t>(i)));
    x(1, i) = 1.0 * (i - 1);
  }
  rt::Array<bool, 2> bond("bond", 3, 3);
  lib::get_bond(3, x, nat, bond);
  for (int i = 1; i <= 3; ++i) {
    std::string row;
    for (int j = 1; j <= 3; ++j) row += bond(i, j) ? 'T' : 'F';
    rt::write_line(rt::stdout_unit, row);
  }
}

void xhessian(const std::string& shape) {
  const int n = shape == "atom" ? 1 : 3;
  rt::Array<double, 2> x("x", 3, n);
  rt::Array<double, 1> mass("mass", n);
  if (n == 1) {
    mass(1) = 20.0;
    x(1, 1) = 0.7;
    x(2, 1) = -0.2;
    x(3, 1) = 1.3;
  } else {
    std::array<double, 3> d = {0.0, 0.0, 1.0};
    if (shape == "x") d = {1.0, 0.0, 0.0};
    if (shape == "tilted") d = {1.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0};
    const double masses[3] = {15.99491464, 12.0, 15.99491464};
    for (int i = 1; i <= 3; ++i) {
      mass(i) = masses[i - 1];
      for (int c = 1; c <= 3; ++c) x(c, i) = 1.0 + 2.196 * (i - 2) * d[static_cast<std::size_t>(c - 1)];
    }
  }
  rt::Array<double, 2> hess("hess", 3 * n, 3 * n);
  for (int i = 1; i <= 3 * n; ++i) hess(i, i) = 1.0;
  int info = -9;
  lib::project_xhessian_rot(n, x, mass, hess, info);
  rt::write_line(rt::stdout_unit, "info " + std::to_string(info));
}

}  // namespace

int main(int argc, char** argv) {
  return rt::run_main(argc, argv, [](const std::vector<std::string>& args) {
    const std::string& what = args.at(0);
    if (what == "nat_to_symbol") nat_to_symbol(args);
    if (what == "mass_weight") mass_weight(args.at(1));
    if (what == "bonds") bonds(args);
    if (what == "xhessian") xhessian(args.at(1));
  });
}
