// Times the internal-coordinate treatment on molecules built here:
// pentacene (36 atoms) and two 200-atom molecules made by repeating a unit,
// a chain (polyethylene C66H134) and a ribbon of fused rings. For each: the
// bonds and the redundant set (stretches, bends, torsions) of one state, its
// G matrix step (the non-redundant transforms, through the suite's own
// eigensolver), with the diagonalisation of the whole redundant
// G = B M^-1 B^T, which the step does without, timed alone beside it, and
// the analysis of the pair with a copy stretched by 0.2 % (check_int_coord:
// the comparison, the Duschinsky relation and the displacements in internal
// coordinates).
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
#include "geometry/wilson_g.hpp"
#include "kvx/internal/bond_info.hpp"
#include "kvx/internal/check_int_coord.hpp"
#include "kvx/reading/input_data.hpp"
#include "kvx/internal/int_coord.hpp"
#include "kvx/internal/int_gmatrix.hpp"
#include "math/diag_symm.hpp"
#include "rt/units.hpp"
#include "kvx/reading/state_allocation.hpp"
#include "kvx/states.hpp"
#include "rt/stop.hpp"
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

// gcut as the key sets it: the default 1e-8 drops real internal motions of
// long flexible chains and ribbons, whose smallest G eigenvalues fall to
// about 1e-9 (polyethylene C66H134: 9.0e-10, 4.4e-09, 6.8e-09; the ribbon of
// 33 rings: 2.1e-09, 4.4e-09; the redundant ones are below 1e-17).
// The bonds, the redundant set and the G step of one state; the G step's
// time in gstep. False when the G step stopped on its count.
bool set_up(file_class::states& st, const input_data::InputData& keys, double& set, double& gstep) {
  auto t0 = Clock::now();
  file_class::get_bond_info(st, keys);
  file_class::get_int_coord(st, keys);
  set = seconds_since(t0);
  file_class::int_allocate(st);
  const int unit = rt::get_free_fid();
  rt::open_write(unit, "/dev/null", rt::WriteMode::replace);
  t0 = Clock::now();
  bool formed = true;
  try {
    kvx::get_int_gmatrix(st, keys, unit);
  } catch (const rt::Termination&) {
    formed = false;
  }
  gstep = seconds_since(t0);
  rt::close(unit);
  return formed;
}

// Modes for timing only: the Cartesian axes as modes, every frequency
// 1000 cm-1; what the analysis costs does not depend on their values.
void set_timing_modes(file_class::states& st) {
  for (int i = 1; i <= st.n3; ++i) {
    for (int j = 1; j <= st.n3; ++j) st.cm(i, j) = i == j ? 1.0 : 0.0;
    st.freq(i) = 1000.0 / constants::hartree_to_wavenumber;
    st.zptlen(i) = constants::bohr_to_angstrom * std::sqrt(1.0 / st.freq(i));
    st.d_sign_cart(i) = 1.0;
  }
}

void run(const char* name, const std::vector<Atom>& m, double gcut = 1e-8) {
  input_data::InputData keys;
  input_data::init(keys);
  keys.gcut = gcut;
  rt::Array<file_class::states, 1> pair("state", 2);
  pair(1) = state_of(m);
  double set = 0.0, gstep = 0.0;
  if (!set_up(pair(1), keys, set, gstep)) {
    std::printf("%-30s the G step stopped: the count is neither 3N-6 nor 3N-5\n", name);
    return;
  }
  file_class::states& st = pair(1);

  // The whole redundant G, which the G step no longer forms, and its
  // diagonalisation, timed for comparison.
  rt::Array<double, 2> b("B", st.nr, st.n3), g("G", st.nr, st.nr);
  for (int i = 1; i <= st.nr; ++i)
    for (int k = 1; k <= st.n3; ++k) b(i, k) = st.br(k, i);
  lib::get_wilson_g_matrix(st.natom, st.nr, st.massau, b, g);
  rt::Array<double, 1> e("e", st.nr);
  rt::Array<double, 2> v("v", st.nr, st.nr);
  int info = 0;
  auto t0 = Clock::now();
  lib::diag_symm(st.nr, g, e, v, info);
  const double diag = seconds_since(t0);

  // State 2: the molecule stretched by 0.2 %; then the analysis of the pair.
  std::vector<Atom> stretched = m;
  for (Atom& a : stretched) {
    a.x *= 1.002;
    a.y *= 1.002;
    a.z *= 1.002;
  }
  pair(2) = state_of(stretched);
  double set2 = 0.0, gstep2 = 0.0;
  set_up(pair(2), keys, set2, gstep2);
  for (int p = 1; p <= 2; ++p) set_timing_modes(pair(p));
  const int unit = rt::get_free_fid();
  rt::open_write(unit, "/dev/null", rt::WriteMode::replace);
  t0 = Clock::now();
  kvx::check_int_coord(pair, keys, unit);
  const double analysis = seconds_since(t0);
  rt::close(unit);

  std::printf("%-30s %5d %6d %5d %5d %5d %5d %4d %10.4f %10.4f %10.4f %10.4f\n", name, st.natom, st.nr, st.nb,
              st.na + st.nl, st.nt + st.nlt, st.nit, st.nv, set, gstep, diag, analysis);
}

}  // namespace

int main() {
  std::printf("%-30s %5s %6s %5s %5s %5s %5s %4s %10s %10s %10s %10s\n", "molecule", "atoms", "nr", "str", "bend",
              "tors", "impr", "m", "set/s", "G step/s", "diag G/s", "pair/s");
  run("pentacene", acene(5));
  run("polyethylene C66H134 (1e-12)", polyethylene(66), 1e-12);
  run("33 fused rings C134H68 (1e-12)", acene(33), 1e-12);
  return 0;
}
