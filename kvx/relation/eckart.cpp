#include "kvx/relation/eckart.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "geometry/constants.hpp"
#include "geometry/frames.hpp"
#include "geometry/mass_check.hpp"
#include "geometry/mass_weighting.hpp"
#include "kvx/reading/get_tdipd.hpp"
#include "kvx/internal/int_coord.hpp"
#include "kvx/internal/int_coord_run.hpp"
#include "kvx/relation/straight_bends.hpp"
#include "math/math.hpp"
#include "math/rotn.hpp"
#include "rt/array.hpp"
#include "rt/format.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace kvx {

namespace {

const rt::Format order_line("('The index of Eckart matrix order = ',i0)");
const rt::Format candidate_line("('Eckart rotation',i4,2x,'Delta x =',1x,f14.7)");
const rt::Format wide_candidate_line("('Eckart rotation',i4,2x,'Delta x =',1x,es18.7)");
const rt::Format matrix_row("(3f15.7)");
const rt::Format select_line("('Select rotation',i4)");
const rt::Format split_bends_lines(
    "('Straight state ',i1,' has split bends; every turn about its axis fits the Eckart',/,"
    "'condition alike. Its reorganization energy 1/2 dq^T H dq over the turns:',/,"
    "'  least',f12.2,' cm-1, most',f12.2,' cm-1',/,"
    "'Taken: the turn of the least (the bent state bends where the straight one is',/,"
    "'softest), the bent state turned by',f8.2,' degrees about the axis; state 1:')");

const rt::Format species_turn_lines(
    "('Straight state ',i1,' has its modes laid by symmetry; every turn about its axis',/,"
    "'fits the Eckart condition alike. Taken: the bent state turned by',f8.2,' degrees',/,"
    "'about the axis, onto a plane of the straight state''s species; state 1:')");

// Deviations from this size on (angstrom) are written in exponent form.
constexpr double widest_fixed_deviation = 1.0e6;

// A reflection fits better than the proper rotation only when its
// mass-weighted squared deviation is smaller by more than this fraction of
// the geometries' own mass-weighted size: the two sums agree to rounding
// where the reflection leaves state 1 as it was (the plane of a planar
// molecule).
constexpr double reflection_gain = 1e-12;

void write_rule(int fout) { rt::write_line(fout, std::string(80, '_')); }

math::Mat3 diagonal(double a, double b, double c) {
  math::Mat3 m;
  m(1, 1) = a;
  m(2, 2) = b;
  m(3, 3) = c;
  return m;
}

// The index (1..count) of the smallest deviation, the lowest among equal
// ones; 1 when none is smaller than 1e99 (a NaN geometry).
int smallest(const double* dis, int count) {
  double best = 1e99;
  int chosen = 1;
  for (int j = 1; j <= count; ++j)
    if (dis[j - 1] < best) {
      best = dis[j - 1];
      chosen = j;
    }
  return chosen;
}

void write_candidate(int fout, int j, double dis, const math::Mat3& t) {
  write_rule(fout);
  rt::write(fout, std::fabs(dis) < widest_fixed_deviation ? candidate_line : wide_candidate_line, j, dis);
  for (int i = 1; i <= 3; ++i) rt::write(fout, matrix_row, t(i, 1), t(i, 2), t(i, 3));
}

}  // namespace

const std::array<MirrorOperation, 5> mirror_operations = {{
    {diagonal(1, 1, 1), "E "},
    {diagonal(-1, 1, 1), "yz"},
    {diagonal(1, -1, 1), "zx"},
    {diagonal(1, 1, -1), "xy"},
    {diagonal(-1, -1, -1), "I "},
}};

lib::EckartCandidates get_eckart_rot(int n, lib::ConstArrayRef<double, 2> x1, lib::ConstArrayRef<double, 2> x2,
                                     lib::ConstArrayRef<double, 1> mass) {
  return lib::eckart_candidates(n, x1, x2, mass);
}

double get_rot_x(int n, const math::Mat3& rot, lib::ConstArrayRef<double, 2> x1, lib::ConstArrayRef<double, 2> x2) {
  lib::require_size(x1, 3, n);
  lib::require_size(x2, 3, n);
  const auto at = [](const lib::ConstArrayRef<double, 2>& x, int c, int i) {
    return x.unchecked(x.lbound(1) + c - 1, x.lbound(2) + i - 1);
  };
  double dis = 0.0;
  for (int i = 1; i <= n; ++i)
    for (int c = 1; c <= 3; ++c) {
      // Row c of rot times the position, summed as rotn sums it.
      double turned = 0.0;
      for (int k = 1; k <= 3; ++k) turned += at(x1, k, i) * rot(c, k);
      const double d = at(x2, c, i) - turned;
      dis += d * d;
    }
  return std::sqrt(dis / n / 3) * constants::bohr_to_angstrom;
}

namespace {

// The sum over atoms of m |x2 - rot x1|^2 (rot any matrix).
double mass_weighted_deviation(int n, const math::Mat3& rot, lib::ConstArrayRef<double, 2> x1,
                               lib::ConstArrayRef<double, 2> x2, lib::ConstArrayRef<double, 1> mass) {
  lib::require_size(x1, 3, n);
  lib::require_size(x2, 3, n);
  lib::require_size(mass, n);
  const auto at = [](const lib::ConstArrayRef<double, 2>& x, int c, int i) {
    return x.unchecked(x.lbound(1) + c - 1, x.lbound(2) + i - 1);
  };
  double sum = 0.0;
  for (int i = 1; i <= n; ++i) {
    double atom = 0.0;
    for (int c = 1; c <= 3; ++c) {
      double turned = 0.0;
      for (int k = 1; k <= 3; ++k) turned += at(x1, k, i) * rot(c, k);
      const double d = at(x2, c, i) - turned;
      atom += d * d;
    }
    sum += mass.unchecked(mass.lbound(1) + i - 1) * atom;
  }
  return sum;
}

// The sum over atoms of m (|x1|^2 + |x2|^2): the scale of the mass-weighted
// deviations of two centred geometries.
double mass_weighted_size(int n, lib::ConstArrayRef<double, 2> x1, lib::ConstArrayRef<double, 2> x2,
                          lib::ConstArrayRef<double, 1> mass) {
  const math::Mat3 none;  // the zero matrix: x2 - 0 x1
  return mass_weighted_deviation(n, none, x1, x1, mass) + mass_weighted_deviation(n, none, x2, x2, mass);
}

}  // namespace

void do_eckart(parameters::Run& run, const input_data::InputData& keys, int fout) {
  file_class::states& g = run.state(1);
  const file_class::states& e = run.state(2);
  const int natom = g.natom;

  const lib::EckartCandidates candidates = get_eckart_rot(natom, g.x, e.x, g.mass);
  write_rule(fout);
  rt::write_line(fout, "Do Eckart rotation");
  rt::write_line(fout, "");

  double dis[5] = {0, 0, 0, 0, 0};
  for (int j = 1; j <= 4; ++j) dis[j - 1] = get_rot_x(natom, candidates[static_cast<std::size_t>(j - 1)], g.x, e.x);
  const bool manual = keys.set_eckart_order >= 1 && keys.set_eckart_order <= 4;
  const int chosen = manual ? keys.set_eckart_order : smallest(dis, 4);
  rt::write_line(fout, manual ? "Set Eckart rotation matrix manually" : "Set Eckart rotation matrix automatically");
  rt::write(fout, order_line, chosen);
  math::Mat3 rot = candidates[static_cast<std::size_t>(chosen - 1)];

  for (int j = 1; j <= 4; ++j) write_candidate(fout, j, dis[j - 1], candidates[static_cast<std::size_t>(j - 1)]);
  write_rule(fout);
  rt::write(fout, select_line, chosen);

  if (keys.eckart_mirror) {
    // A reflection is a candidate only where it satisfies the Eckart
    // condition better than the rotation: where state 1 reflected lies
    // closer to state 2 in the mass-weighted sense, as the two frames of an
    // enantiomeric pair do. Of the candidates the one of least deviation is
    // taken, as among the rotations. A reflection that the plain deviation
    // alone prefers (a light atom pulled closer at the cost of heavier ones,
    // or a straight state turned off its best axis) is no Eckart frame.
    const double proper = mass_weighted_deviation(natom, rot, g.x, e.x, g.mass);
    const double size = mass_weighted_size(natom, g.x, e.x, g.mass);
    std::array<math::Mat3, 5> trials;
    for (int m = 1; m <= 5; ++m) {
      const std::size_t k = static_cast<std::size_t>(m - 1);
      trials[k] = math::product(mirror_operations[k].matrix, rot);
      const bool fits = m == 1 || mass_weighted_deviation(natom, trials[k], g.x, e.x, g.mass) <
                                      proper - reflection_gain * size;
      dis[m - 1] = fits ? get_rot_x(natom, trials[k], g.x, e.x) : HUGE_VAL;
    }
    const int m = smallest(dis, 5);
    rot = trials[static_cast<std::size_t>(m - 1)];
    rt::write_line(fout, "Set mirror operation to " +
                             std::string(rt::trim(mirror_operations[static_cast<std::size_t>(m - 1)].label)));
  }

  // A straight state with split bends: the turn about its axis that the
  // Eckart condition leaves open is the one of its least reorganization
  // energy, whatever frames the files gave the two states.
  // With modes laid by symmetry, the bent state bends along a species of
  // the straight one.
  const std::optional<math::Vec3> species =
      keys.point_group ? file_class::species_axis(run.state, keys.eckart_rot != 2) : std::nullopt;
  const file_class::AxisTurn axis_turn = file_class::split_bend_turn(run.state, rot, species);
  if (axis_turn.applies) {
    rot = axis_turn.rotation;
    write_rule(fout);
    rt::write(fout, split_bends_lines, axis_turn.straight, axis_turn.least, axis_turn.most,
              axis_turn.angle * 180.0 / math::pi);
    for (int i = 1; i <= 3; ++i) rt::write(fout, matrix_row, rot(i, 1), rot(i, 2), rot(i, 3));
  } else if (axis_turn.onto_species) {
    rot = axis_turn.rotation;
    write_rule(fout);
    rt::write(fout, species_turn_lines, axis_turn.straight, axis_turn.angle * 180.0 / math::pi);
    for (int i = 1; i <= 3; ++i) rt::write(fout, matrix_row, rot(i, 1), rot(i, 2), rot(i, 3));
  }

  turn_state_1(g, rot, keys, &e);
  // A linear bend of state 2 straight there takes its bending planes from
  // state 1's geometry, in the frame the two share: formed again, it follows
  // state 1 into the new one.
  if (takes_bending_planes_from_partner(run.state(2))) reform_int_coords(run.state(2), keys, &g);
}

void turn_state_1(file_class::states& st, const math::Mat3& rot, const input_data::InputData& keys,
                  const file_class::states* partner) {
  const int natom = st.natom;
  const int n3 = st.n3;
  int info = 0;  // the conversions report only sizes and directions that cannot occur here

  lib::rotn(natom, rot, st.x);

  if (st.fcm.allocated()) {
    lib::fc_to_fcm(n3, st.sqtmass, st.fc, st.fcm, -1, info);
    lib::rot_fc(natom, rot, st.fc);
    lib::fc_to_fcm(n3, st.sqtmass, st.fc, st.fcm, 1, info);
  }

  // Each mode is natom consecutive 3-vectors in its Cartesian form c =
  // sqtmass cm; the turned mode goes back as c / sqtmass. With eckart_rot 2
  // the turn comes before the modes are formed (from the turned Hessian):
  // there are none to turn.
  if (keys.eckart_rot != 2 && st.cm.allocated() && n3 > 0) {
    lib::detail::require_positive_masses(n3, st.sqtmass, 3, "the mode vectors cannot be mass-weighted.");
    (void)st.cm(n3, n3);
    std::vector<double> c(static_cast<std::size_t>(n3));
    for (int i = 1; i <= n3; ++i) {
      for (int j = 1; j <= n3; ++j) c[static_cast<std::size_t>(j - 1)] = st.sqtmass(j) * st.cm.unchecked(j, i);
      lib::rotn(natom, rot, c.data());
      for (int j = 1; j <= n3; ++j) st.cm.unchecked(j, i) = c[static_cast<std::size_t>(j - 1)] / st.sqtmass(j);
    }
  }

  if (keys.do_nacme && keys.proj_nacme == 1) lib::rotn(natom, rot, st.nacme_x);

  if (keys.do_tdipd && keys.proj_tdipd == 1) {
    lib::rotn(1, rot, st.dip0.data());
    turn_tdipd(natom, rot, st.tdipd_x);
  }

  // With eckart_rot 1 the internal coordinates exist already: they are
  // formed again in the new frame.
  reform_int_coords(st, keys, partner);
}

}  // namespace kvx
