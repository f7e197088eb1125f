// A generator of finite-difference frequency jobs for the frequency
// recalculation: the output an outside program would write for a molecule
// on the potential V = 1/2 d^T H d around its reference geometry, with H a
// random Hessian that leaves translations and rotations at zero frequency.
// The gradient at a displaced geometry is H d exactly, so the Hessian the
// recalculation rebuilds must be H itself (up to the ten decimals the file
// keeps).
//
// The job displaces the molecule along nvib coordinates, one per vibration
// (mass-weighted orthogonal to the rotations, so that no Eckart turn is
// needed): the first nsym1 both ways, the rest once. Each calculation may be
// written in the job's own atom order and axes, and may be flagged bad, with
// a constant gradient offset and a recomputation at a fiftieth of the
// displacement in the fix file.
#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "legacy_fixtures.hpp"

namespace legacy_test {

struct Races2Job {
  int n = 0;
  std::vector<int> nat;  // elements
  Matrix x0{"x0"};       // reference geometry, bohr
  Matrix h{"h"};         // the Hessian, hartree / bohr^2
  Matrix modes{"modes"}; // displacement vectors, bohr, one per column
  int nsym1 = 1;
  bool linear = false;
  std::set<int> flagged;        // calculations (from 1) flagged bad
  bool renumber = false;        // the job writes the atoms in reverse order, x and y exchanged, z reversed
  double offset = 0.0;          // added to every gradient component of a flagged calculation

  // The table masses the recalculation uses.
  static double mass(int z) {
    switch (z) {
      case 1: return static_cast<double>(1.00797f);
      case 6: return 12.0;
      case 7: return static_cast<double>(14.00307f);
      case 8: return static_cast<double>(15.9971f);
      default: return 0.0;
    }
  }
  static std::string symbol(int z) {
    switch (z) {
      case 1: return "H ";
      case 6: return "C ";
      case 7: return "N ";
      case 8: return "O ";
      default: return "X ";
    }
  }

  Races2Job(std::vector<int> elements, std::vector<std::array<double, 3>> coords, int symmetric, unsigned seed,
            bool on_z_axis = false)
      : n(static_cast<int>(elements.size())), nat(std::move(elements)), nsym1(symmetric), linear(on_z_axis) {
    const int n3 = 3 * n;
    x0 = Matrix("x0", 3, n);
    for (int i = 1; i <= n; ++i)
      for (int k = 1; k <= 3; ++k) x0(k, i) = coords[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(k - 1)];
    // Mass-weighted translations and rotations, then the rest of an
    // orthonormal basis from random vectors.
    std::vector<std::vector<double>> basis;
    const auto root = [&](int r) { return std::sqrt(mass(nat[static_cast<std::size_t>((r - 1) / 3)])); };
    for (int k = 1; k <= 3; ++k) {
      std::vector<double> t(static_cast<std::size_t>(n3));
      for (int i = 1; i <= n; ++i) t[static_cast<std::size_t>(3 * (i - 1) + k - 1)] = root(3 * i);
      add(basis, t);
    }
    for (int k = 1; k <= 3; ++k) {
      std::vector<double> r(static_cast<std::size_t>(n3));
      for (int i = 1; i <= n; ++i) {
        const int p = k % 3 + 1, q = p % 3 + 1;  // e_k x position
        r[static_cast<std::size_t>(3 * (i - 1) + q - 1)] = root(3 * i) * x0(p, i);
        r[static_cast<std::size_t>(3 * (i - 1) + p - 1)] = -root(3 * i) * x0(q, i);
      }
      add(basis, r);
    }
    const std::size_t external = basis.size();  // 6, or 5 on the z axis
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    while (basis.size() < static_cast<std::size_t>(n3)) {
      std::vector<double> v(static_cast<std::size_t>(n3));
      for (double& x : v) x = u(gen);
      add(basis, v);
    }
    const int nvib = n3 - static_cast<int>(external);
    h = Matrix("h", n3, n3);
    modes = Matrix("modes", n3, nvib);
    std::uniform_real_distribution<double> lambda(0.05, 0.8);
    for (int q = 1; q <= nvib; ++q) {
      const std::vector<double>& v = basis[external + static_cast<std::size_t>(q - 1)];
      const double l = lambda(gen);
      for (int r = 1; r <= n3; ++r) {
        modes(r, q) = 0.02 * v[static_cast<std::size_t>(r - 1)] / root(r);
        for (int c = 1; c <= n3; ++c)
          h(r, c) += root(r) * l * v[static_cast<std::size_t>(r - 1)] * v[static_cast<std::size_t>(c - 1)] * root(c);
      }
    }
  }

  int nvib() const { return static_cast<int>(modes.extent(2)); }
  int ncalc() const { return nvib() + nsym1; }

  // The reference geometry in angstrom, as the recalculation takes it.
  Matrix reference_angstrom() const {
    Matrix x("x0", 3, 140);
    for (int i = 1; i <= n; ++i)
      for (int k = 1; k <= 3; ++k) x(k, i) = x0(k, i) * static_cast<double>(0.529177249f);
    return x;
  }

  // The displacement and the coordinate of calculation icalc.
  std::pair<int, double> calculation(int icalc) const {
    if (icalc <= 2 * nsym1) return {(icalc + 1) / 2, icalc % 2 == 1 ? 1.0 : -1.0};
    return {icalc - nsym1, 1.0};
  }

  std::string main_output() const {
    std::string out = " finite-difference frequency job\n";
    out += line("  @CHRTABLE-I", 24) + number(2, 4) + "\n";
    out += "  symmetry species\n  rep  total  vib\n  ---\n";
    out += line("", 20) + number(nsym1, 3) + line("", 8) + number(nsym1, 3) + "\n";
    out += line("", 20) + number(3 * n - nsym1, 3) + line("", 8) + number(nvib() - nsym1, 3) + "\n";
    out += line("  calculations", 49) + number(ncalc(), 4) + "\n";
    out += line("  energy only", 49) + number(0, 4) + "\n";
    out += line("  with gradients", 49) + number(ncalc(), 4) + "\n";
    for (int icalc = 1; icalc <= ncalc(); ++icalc) {
      const auto [q, sign] = calculation(icalc);
      const bool bad = flagged.count(icalc) != 0;
      out += block(q, sign, bad ? offset : 0.0, bad);
    }
    return out;
  }

  // The fix file: the flagged calculations again at a fiftieth of their
  // displacement, flagged as well (the offset stays).
  std::string fix_output() const {
    std::string out = " fix job\n";
    for (int icalc : flagged) {
      const auto [q, sign] = calculation(icalc);
      out += block(q, sign / 50.0, offset, true);
    }
    return out;
  }

  // One calculation: the geometry x0 + sign * mode q, its gradient.
  std::string block(int q, double sign, double shift, bool bad) const {
    const int n3 = 3 * n;
    std::vector<double> x(static_cast<std::size_t>(n3)), g(static_cast<std::size_t>(n3));
    for (int r = 1; r <= n3; ++r) x[static_cast<std::size_t>(r - 1)] = x0((r - 1) % 3 + 1, (r - 1) / 3 + 1) + sign * modes(r, q);
    for (int r = 1; r <= n3; ++r) {
      double s = 0;
      for (int c = 1; c <= n3; ++c) s += h(r, c) * sign * modes(c, q);
      g[static_cast<std::size_t>(r - 1)] = s + shift;
    }
    std::string out = "  Cartesian Coordinates (bohr)\n  ---\n  atom\n  ---\n\n";
    for (int k = 1; k <= n; ++k) {
      const int i = renumber ? n + 1 - k : k;  // the reference atom the job writes k-th
      const auto c = job_axes(x, i);
      out += "\n";
      out += line("", 7) + symbol(nat[static_cast<std::size_t>(i - 1)]) + line("", 11) + fixed(c[0], 15) + "\n";
      out += line("", 20) + fixed(c[1], 15) + "\n" + line("", 20) + fixed(c[2], 15) + "\n";
    }
    out += " energy gradient\n Translational invariance imposed\n\n";
    for (int k = 1; k <= n; ++k) {
      const int i = renumber ? n + 1 - k : k;
      const auto c = job_axes(g, i);
      out += ' ';
      out += symbol(nat[static_cast<std::size_t>(i - 1)]) + number(k, 5) + fixed(c[0], 16) + fixed(c[1], 24) +
             fixed(c[2], 24) + "\n";
    }
    out += " ---\n\n";
    out += bad ? "  Molecular gradient: rotational invariance not met\n" : " Normal end of gradient\n";
    return out;
  }

  // Atom i's three components in the job's axes.
  std::array<double, 3> job_axes(const std::vector<double>& v, int i) const {
    const double a = v[static_cast<std::size_t>(3 * i - 3)], b = v[static_cast<std::size_t>(3 * i - 2)],
                 c = v[static_cast<std::size_t>(3 * i - 1)];
    if (renumber) return {b, a, -c};
    return {a, b, c};
  }

  static std::string line(const std::string& text, std::size_t width) {
    std::string s = text;
    s.resize(width, ' ');
    return s;
  }
  static std::string number(int v, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%*d", width, v);
    return buf;
  }
  static std::string fixed(double v, int width) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.10f", width, v);
    return buf;
  }

private:
  // Gram-Schmidt in the plain metric; a vector with nothing left is dropped
  // (the rotation about the axis of a linear molecule).
  static void add(std::vector<std::vector<double>>& basis, std::vector<double> v) {
    for (int pass = 0; pass < 2; ++pass)
      for (const auto& b : basis) {
        double d = 0;
        for (std::size_t k = 0; k < v.size(); ++k) d += v[k] * b[k];
        for (std::size_t k = 0; k < v.size(); ++k) v[k] -= d * b[k];
      }
    double norm = 0;
    for (double x : v) norm += x * x;
    norm = std::sqrt(norm);
    if (norm < 1e-8) return;
    for (double& x : v) x /= norm;
    basis.push_back(std::move(v));
  }
};

}  // namespace legacy_test
