// Times the internal-coordinate treatment of one state on molecules built
// here: pentacene (36 atoms) and two 200-atom molecules made by repeating a
// unit, a chain (polyethylene C66H134) and a ribbon of fused rings. For each:
// the bonds and the redundant set (stretches, bends, torsions).
//
//   int_coord_bench
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry/bonds.hpp"
#include "geometry/constants.hpp"
#include "geometry/elements.hpp"
#include "kvx/bond_info.hpp"
#include "kvx/input_data.hpp"
#include "kvx/int_coord.hpp"
#include "kvx/state_allocation.hpp"
#include "kvx/states.hpp"
#include "rt/text.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct Atom {
  int nat;
  double x, y, z;  // angstrom
};

// Fused six-membered rings along x (C-C 1.40 A), hydrogens (C-H 1.08 A) on
// every carbon with two carbon neighbours.
std::vector<Atom> acene(int rings) {
  const double r = 1.40, dx = r * std::sqrt(3.0);
  std::vector<Atom> c;
  auto add_carbon = [&](double x, double y) {
    for (const Atom& a : c)
      if (std::hypot(a.x - x, a.y - y) < 0.1) return;
    c.push_back({6, x, y, 0.0});
  };
  for (int k = 0; k < rings; ++k) {
    const double cx = k * dx;
    for (int v = 0; v < 6; ++v) {
      const double angle = (30.0 + 60.0 * v) * 3.141592653589793 / 180.0;
      add_carbon(cx + r * std::cos(angle), r * std::sin(angle));
    }
  }
  std::vector<Atom> m = c;
  for (const Atom& a : c) {
    double sx = 0.0, sy = 0.0;
    int neighbours = 0;
    for (const Atom& b : c) {
      const double d = std::hypot(a.x - b.x, a.y - b.y);
      if (d > 0.1 && d < 1.5) {
        sx += (b.x - a.x) / d;
        sy += (b.y - a.y) / d;
        ++neighbours;
      }
    }
    if (neighbours != 2) continue;
    const double n = std::hypot(sx, sy);
    m.push_back({1, a.x - 1.08 * sx / n, a.y - 1.08 * sy / n, 0.0});
  }
  return m;
}

// A zigzag chain of n CH2 units with a hydrogen closing each end: C(n)H(2n+2).
std::vector<Atom> polyethylene(int n) {
  std::vector<Atom> m;
  const double step = 1.27, rise = 0.43;
  for (int k = 0; k < n; ++k) m.push_back({6, k * step, (k % 2 ? rise : -rise), 0.0});
  for (int k = 0; k < n; ++k) {
    const double out = k % 2 ? 1.0 : -1.0;
    m.push_back({1, k * step, m[k].y + out * 0.63, 0.89});
    m.push_back({1, k * step, m[k].y + out * 0.63, -0.89});
  }
  m.push_back({1, -1.09, -rise - 0.3, 0.0});
  m.push_back({1, (n - 1) * step + 1.09, m[n - 1].y + (m[n - 1].y > 0 ? 0.3 : -0.3), 0.0});
  return m;
}

file_class::states state_of(const std::vector<Atom>& m) {
  file_class::states st;
  st.natom = static_cast<int>(m.size());
  st.n3 = 3 * st.natom;
  file_class::kvx_allocate(st);
  for (int a = 1; a <= st.natom; ++a) {
    st.nat(a) = m[a - 1].nat;
    st.x(1, a) = m[a - 1].x / constants::bohr_to_angstrom;
    st.x(2, a) = m[a - 1].y / constants::bohr_to_angstrom;
    st.x(3, a) = m[a - 1].z / constants::bohr_to_angstrom;
  }
  lib::nat_to_mass(st.natom, st.nat, st.mass);
  for (int a = 1; a <= st.natom; ++a) {
    st.massau(a) = st.mass(a) * constants::amu_to_electron_mass;
    for (int c = 1; c <= 3; ++c) st.sqtmass(3 * (a - 1) + c) = std::sqrt(st.massau(a));
  }
  return st;
}

void run(const char* name, const std::vector<Atom>& m) {
  input_data::InputData keys;
  input_data::init(keys);
  file_class::states st = state_of(m);
  auto t0 = Clock::now();
  file_class::get_bond_info(st, keys);
  file_class::get_int_coord(st, keys);
  const double set = seconds_since(t0);
  std::printf("%-28s %5d %6d %5d %5d %5d %5d %10.4f\n", name, st.natom, st.nr, st.nb, st.na + st.nl,
              st.nt + st.nlt, st.nit, set);
}

}  // namespace

int main() {
  std::printf("%-28s %5s %6s %5s %5s %5s %5s %10s\n", "molecule", "atoms", "nr", "str", "bend", "tors", "impr",
              "set/s");
  run("pentacene", acene(5));
  run("polyethylene C66H134", polyethylene(66));
  run("33 fused rings C134H68", acene(33));
  return 0;
}
