// Hand-built molecules for the point-group steps: their geometries (bohr),
// a model Hessian that every symmetry of the geometry leaves unchanged, and
// a rigid turn of a whole state, as the Eckart rotation applies one.
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/frames.hpp"
#include "geometry/mass_weighting.hpp"
#include "kvx/reading/read_state.hpp"
#include "kvx/reading/state_allocation.hpp"
#include "kvx/states.hpp"
#include "math/vec3.hpp"
#include "rt/text.hpp"

namespace kvx_test {

struct ModelAtom {
  int nat;
  double mass;              // amu
  std::array<double, 3> r;  // bohr
};
using ModelMolecule = std::vector<ModelAtom>;

constexpr double m_h = 1.007825037;
constexpr double m_c = 12.0;
constexpr double m_n = 14.003074008;
constexpr double m_o = 15.99491462;

// Water in its principal-axis frame: centred, in the xy plane, its twofold
// axis along y (moments about x, y, z ascending): group C2V(y).
inline ModelMolecule framed_water() {
  return {{8, m_o, {0.0, 0.123094, 0.0}}, {1, m_h, {1.4309, -0.976803, 0.0}}, {1, m_h, {-1.4309, -0.976803, 0.0}}};
}

// Ethylene in the yz plane, C=C along z, centred: group D2H.
inline ModelMolecule ethylene() {
  return {{6, m_c, {0.0, 0.0, 1.2584}},     {6, m_c, {0.0, 0.0, -1.2584}},    {1, m_h, {0.0, 1.7454, 2.3228}},
          {1, m_h, {0.0, -1.7454, 2.3228}}, {1, m_h, {0.0, 1.7454, -2.3228}}, {1, m_h, {0.0, -1.7454, -2.3228}}};
}

// Dinitrogen along z: group D2H, two of whose eight species get no
// coordinate (B1g and Au).
inline ModelMolecule dinitrogen() { return {{7, m_n, {0.0, 0.0, 1.0371}}, {7, m_n, {0.0, 0.0, -1.0371}}}; }

// Hydrogen peroxide, not planar, its twofold axis along z: group C2(z).
inline ModelMolecule peroxide() {
  return {{8, m_o, {0.0, 1.3728, -0.1155}},
          {8, m_o, {0.0, -1.3728, -0.1155}},
          {1, m_h, {1.5336, 1.6340, 0.9172}},
          {1, m_h, {-1.5336, -1.6340, 0.9172}}};
}

// Four atoms of three elements with no symmetry at all: group C1.
inline ModelMolecule skewed() {
  return {
      {6, m_c, {0.1, 0.2, 0.3}}, {8, m_o, {2.4, 0.1, -0.2}}, {1, m_h, {-0.9, 1.8, 0.4}}, {1, m_h, {-0.5, -1.2, 1.7}}};
}

// A Hessian (hartree/bohr^2) that depends on the geometry only through the
// atom distances and the elements: a spring of strength 0.5 / r along every
// atom pair and an isotropic 0.02 on every atom (so that no mode is a zero
// of the model). Every operation that carries the molecule onto itself
// leaves it unchanged.
inline void model_hessian(const ModelMolecule& m, rt::Array<double, 2>& fc) {
  const int n = static_cast<int>(m.size());
  fc.fill(0.0);
  for (int a = 1; a <= n; ++a)
    for (int k = 1; k <= 3; ++k) fc(3 * (a - 1) + k, 3 * (a - 1) + k) += 0.02;
  for (int a = 1; a <= n; ++a)
    for (int b = a + 1; b <= n; ++b) {
      std::array<double, 3> d{};
      double r2 = 0.0;
      for (int k = 0; k < 3; ++k) {
        d[k] = m[a - 1].r[k] - m[b - 1].r[k];
        r2 += d[k] * d[k];
      }
      const double r = std::sqrt(r2);
      const double spring = 0.5 / r;
      for (int k = 1; k <= 3; ++k)
        for (int l = 1; l <= 3; ++l) {
          const double f = spring * d[k - 1] * d[l - 1] / r2;
          fc(3 * (a - 1) + k, 3 * (a - 1) + l) += f;
          fc(3 * (b - 1) + k, 3 * (b - 1) + l) += f;
          fc(3 * (a - 1) + k, 3 * (b - 1) + l) -= f;
          fc(3 * (b - 1) + k, 3 * (a - 1) + l) -= f;
        }
    }
}

// A state as the frame step leaves one: atoms, masses and their weights,
// geometry (also as read), the model Hessian and its mass-weighted form,
// symm_tol 0.01 and an NWChem file type.
inline file_class::states model_state(const ModelMolecule& m) {
  file_class::states st;
  st.natom = static_cast<int>(m.size());
  st.n3 = 3 * st.natom;
  file_class::kvx_allocate(st);
  const char* symbols[] = {"X ", "H ", "He", "Li", "Be", "B ", "C ", "N ", "O "};
  for (int a = 1; a <= st.natom; ++a) {
    const ModelAtom& at = m[static_cast<std::size_t>(a - 1)];
    st.nat(a) = at.nat;
    st.mass(a) = at.mass;
    st.symbol(a) = symbols[at.nat];
    for (int k = 1; k <= 3; ++k) st.x(k, a) = at.r[static_cast<std::size_t>(k - 1)];
  }
  st.x0 = st.x;
  file_class::set_mass_weights(st);
  model_hessian(m, st.fc);
  int info = 0;
  lib::fc_to_fcm(st.n3, st.sqtmass, st.fc, st.fcm, 1, info);
  st.symm_tol = 0.01;
  st.ffreq_type = rt::fit("nwchem", file_class::file_type_len);
  st.ffreq_version = rt::fit("7.0.2", file_class::file_type_len);
  return st;
}

// The rotation by angle (radians) about the unit axis.
inline math::Mat3 turn(std::array<double, 3> axis, double angle) {
  const double len = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  for (double& c : axis) c /= len;
  const double c = std::cos(angle), s = std::sin(angle);
  math::Mat3 r{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) r(i, j) = (1.0 - c) * axis[i - 1] * axis[j - 1] + (i == j ? c : 0.0);
  r(1, 2) -= s * axis[2];
  r(1, 3) += s * axis[1];
  r(2, 1) += s * axis[2];
  r(2, 3) -= s * axis[0];
  r(3, 1) -= s * axis[1];
  r(3, 2) += s * axis[0];
  return r;
}

// r followed by the reflection that reverses z.
inline math::Mat3 turn_and_reflect(const math::Mat3& r) {
  math::Mat3 q = r;
  for (int j = 1; j <= 3; ++j) q(3, j) = -q(3, j);
  return q;
}

// Turns the whole state rigidly by r, as the Eckart rotation turns state 1:
// the geometry, the Cartesian Hessian block by block, and the mass-weighted
// Hessian rebuilt from it.
inline void turn_state(file_class::states& st, const math::Mat3& r) {
  for (int a = 1; a <= st.natom; ++a) {
    const std::array<double, 3> p = {st.x(1, a), st.x(2, a), st.x(3, a)};
    for (int i = 1; i <= 3; ++i) st.x(i, a) = r(i, 1) * p[0] + r(i, 2) * p[1] + r(i, 3) * p[2];
  }
  lib::rot_fc(st.natom, r, st.fc);
  int info = 0;
  lib::fc_to_fcm(st.n3, st.sqtmass, st.fc, st.fcm, 1, info);
}

// The largest |a(i,j) - b(i,j)| of two n x n matrices.
inline double max_difference(const rt::Array<double, 2>& a, const rt::Array<double, 2>& b) {
  double d = 0.0;
  for (rt::index_t j = 1; j <= a.extent(2); ++j)
    for (rt::index_t i = 1; i <= a.extent(1); ++i) d = std::fmax(d, std::fabs(a(i, j) - b(i, j)));
  return d;
}

}  // namespace kvx_test
