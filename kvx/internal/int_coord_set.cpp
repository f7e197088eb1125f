// What every builder of the internal-coordinate set shares: the unit vector
// between two atoms, the next row and the check that a new row is defined at
// the state's geometry.
#include <algorithm>
#include <cmath>
#include <string>

#include "geometry/constants.hpp"
#include "kvx/internal/int_coord.hpp"
#include "kvx/parameters.hpp"
#include "kvx/reading/state_allocation.hpp"
#include "rt/format.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace kvx {

namespace {

bool finite(const math::Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

math::Vec3 position(const file_class::states& st, int a) { return {st.x(1, a), st.x(2, a), st.x(3, a)}; }

// Why coordinate r has no value or no B row at this geometry.
std::string undefined_reason(const file_class::states& st, int r) {
  // The causes are tried in order. Coincident atoms come first because they spoil every type of
  // coordinate, and the later messages take the atoms to be distinct.
  const int n = int_coord_atom_count(st, r);
  for (int p = 1; p <= n; ++p)
    for (int q = p + 1; q <= n; ++q) {
      const int a = st.intdef(p, r), b = st.intdef(q, r);
      // An exact comparison: atoms that are merely very close fall through to the reasons below.
      if (position(st, a) == position(st, b))
        return "atoms " + std::to_string(a) + " and " + std::to_string(b) + " are at the same position";
    }
  // Must stand before the plain linear-bend case, which would also match a bend that has a fourth
  // atom and give the wrong reference direction.
  if (st.iztype(r) == linear_bend && st.intdef(4, r) != 0)
    return "the bond " + std::to_string(st.intdef(2, r)) + "-" + std::to_string(st.intdef(1, r)) +
           " lies along the bending plane that the other state's geometry gives it through atom " +
           std::to_string(st.intdef(4, r)) + " (are the states aligned?)";
  if (st.iztype(r) == linear_bend)
    return "the bond " + std::to_string(st.intdef(2, r)) + "-" + std::to_string(st.intdef(1, r)) +
           " lies along the bending reference direction (1, 1, 0)";
  if (st.iztype(r) == improper_torsion)
    return "the bond " + std::to_string(st.intdef(2, r)) + "-" + std::to_string(st.intdef(1, r)) +
           " is perpendicular to the plane of the other three atoms";
  return "its bonds are collinear";
}

}  // namespace

// Goes by type alone, so a linear bend counts three atoms here; the torsions, and any code not
// listed, count four.
int int_coord_atom_count(int iztype) {
  switch (iztype) {
    case bond_stretch: return 2;
    case linear_bend:
    case valence_bend: return 3;
    default: return 4;
  }
}

// A linear bend with a non-zero fourth intdef entry takes its bending plane from that atom, so the
// atom belongs to the coordinate and its B elements are checked with the others.
int int_coord_atom_count(const file_class::states& st, int r) {
  if (st.iztype(r) == linear_bend && st.intdef(4, r) != 0) return 4;
  return int_coord_atom_count(st.iztype(r));
}

// A valence bend over atoms 2, 1 and 3 becomes "valence bend 2-1-3": a blank before the first
// atom, hyphens between the rest.
std::string int_coord_name(const file_class::states& st, int r) {
  std::string s = int_coord_type_name(st.iztype(r));
  for (int p = 1; p <= int_coord_atom_count(st, r); ++p) {
    s.push_back(p > 1 ? '-' : ' ');
    s.append(std::to_string(st.intdef(p, r)));
  }
  return s;
}

const char* int_coord_type_name(int iztype) {
  switch (iztype) {
    case bond_stretch: return "bond stretch";
    case linear_bend: return "linear bend";
    case valence_bend: return "valence bend";
    case proper_torsion: return "proper torsion";
    case improper_torsion: return "improper torsion";
    case linear_torsion: return "torsion about a linear bend";
    default: return "internal coordinate";
  }
}

// Atom a, counted from 1 in the state, lands at index a - 1. A state without atoms gives an empty
// list.
std::vector<math::Vec3> angstrom_geometry(const file_class::states& this_) {
  std::vector<math::Vec3> xa(static_cast<std::size_t>(this_.natom > 0 ? this_.natom : 0));
  for (int a = 1; a <= this_.natom; ++a)
    for (int c = 1; c <= 3; ++c) xa[a - 1][c - 1] = this_.x(c, a) * constants::bohr_to_angstrom;
  return xa;
}

// r points from x2 towards x1: (3, 0, 0) and (1, 0, 0) give d = 2 and r = (1, 0, 0). Coincident
// points are not caught here; d is then 0 and the division leaves no finite direction, which is
// why finished rows go through require_defined_int_coord.
void get_r_d(const math::Vec3& x1, const math::Vec3& x2, math::Vec3& r, double& d) {
  const math::Vec3 v = v3::minus(x1, x2);
  d = std::sqrt(v3::dot(v, v));
  r = v3::scaled(v, 1.0 / d);
}

// A negative report number selects the run's own report unit. Standard output gets every line even
// when the report is not open, so an early end still explains itself.
void tell_int_coord_end(const std::vector<std::string>& lines, int report) {
  if (report < 0) report = parameters::fout;
  for (const std::string& line : lines) {
    if (rt::is_open(report)) rt::write_line(report, line);
    rt::write_line(rt::stdout_unit, line);
  }
}

// count is the number of rows already used. The storage is made to hold one more before its
// number, counted from 1, is returned, and the caller has to carry that number on as its new
// count.
int next_int_coord_row(file_class::states& this_, int count) {
  file_class::hold_int_coords(this_, count + 1);
  return count + 1;
}

void stop_on_too_many_linear_units(const file_class::states& this_, int limit) {
  tell_int_coord_end({"Error! The state read from " + std::string(rt::trim(this_.ffreq)) + " has more than " +
                          std::to_string(limit) + " straight chains of atoms, the most its internal coordinates hold.",
                      "Set set_cart = .true. for a Cartesian-only run."});
  rt::stop("too many linear bends in bmatred", rt::exit_data_error);
}

// Does not return. The caller has already judged the count wrong; this only words the message and,
// where a smaller gcut would help, proposes one.
void stop_on_int_coord_count(const file_class::states& this_, int count, double gcut,
                             std::span<const double> eigenvalues, int fout) {
  static const rt::Format value("(es8.1)");
  const auto text = [](double v) { return std::string(rt::trim(rt::adjustl(rt::format_to_string(value, v)))); };
  const int n3 = this_.n3;
  std::vector<std::string> lines = {
      "Error! The internal coordinates of the state read from " + std::string(rt::trim(this_.ffreq)) + " give " +
      std::to_string(count) + " non-redundant coordinates (G eigenvalues above gcut = " + text(gcut) +
      ") where 3N-6 = " + std::to_string(n3 - 6) + " (3N-5 = " + std::to_string(n3 - 5) +
      " for a linear molecule) are needed."};
  // Too few kept, and the eigenvalues that would make up the count are no
  // rounding noise but small: the cut took them (long flexible chains).
  const int missing = n3 - 6 - count;
  std::vector<double> below;
  double largest = 0.0;
  for (double e : eigenvalues) {
    largest = std::max(largest, std::fabs(e));
    // The complement of the strict cut: an eigenvalue equal to gcut counts as dropped.
    if (!(std::fabs(e) > gcut)) below.push_back(std::fabs(e));
  }
  // With n3 = 30 and 22 kept, two are missing from 24, so at least two dropped eigenvalues are
  // needed. A surplus makes missing negative and no cut is proposed.
  if (missing > 0 && static_cast<int>(below.size()) >= missing) {
    std::sort(below.begin(), below.end(), std::greater<double>());
    // In falling order the missing-th value is the smallest that must be kept; with two missing it
    // is below[1].
    const double needed = below[static_cast<std::size_t>(missing - 1)];
    // Noise is measured against the largest eigenvalue. A value under that floor means the set
    // itself lacks a coordinate, which no smaller cut can supply.
    if (needed > small_g_eigenvalue_noise * largest) {
      // Rounds down to a power of ten so that the cut falls below the needed value: 3.2e-7 has
      // logarithm -6.49, floored to -7, which gives 1e-7.
      const double suggested = std::pow(10.0, std::floor(std::log10(needed)));
      lines.push_back("Its G matrix has " + std::to_string(missing) + " more eigenvalue" + (missing > 1 ? "s" : "") +
                      " between " + text(needed) + " and gcut: a smaller cut, such as gcut = " + text(suggested) +
                      ", keeps " + (missing > 1 ? "them." : "it."));
    }
  }
  lines.push_back("Set set_cart = .true. for a Cartesian-only run, or check_gmatrix_stop = .false. to go on with "
                  "this set. Stop!");
  tell_int_coord_end(lines, fout);
  rt::error_exit(rt::exit_data_error);
}

// Call once row r has its type, atoms, value and B elements. Undefined geometry shows up as a
// non-finite number, so testing z and the B elements covers all types alike.
void require_defined_int_coord(const file_class::states& this_, int r) {
  bool defined = std::isfinite(this_.z(r));
  for (int p = 1; p <= int_coord_atom_count(this_, r) && defined; ++p) {
    const int a = this_.intdef(p, r);
    // Atom a owns B columns 3a - 2 to 3a, so atom 4 has 10, 11 and 12.
    defined = finite({this_.br(3 * a - 2, r), this_.br(3 * a - 1, r), this_.br(3 * a, r)});
  }
  if (!defined) stop_on_undefined_int_coord(this_, r);
}

// The reason is worked out afresh from the atoms, type and positions, not from the B row, so those
// must be set for r before the call.
void stop_on_undefined_int_coord(const file_class::states& this_, int r) {
  tell_int_coord_end({"Error! Internal coordinate " + std::to_string(r) + " (" + int_coord_name(this_, r) +
                          ") of the state read from " + std::string(rt::trim(this_.ffreq)) +
                          " is undefined: " + undefined_reason(this_, r) + ".",
                      "Correct the geometry, remove the coordinate with def_del_int_coord, or set set_cart = .true. "
                      "for a Cartesian-only run. Stop!"});
  rt::error_exit(rt::exit_data_error);
}

}  // namespace kvx
