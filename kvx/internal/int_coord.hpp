// The redundant valence internal coordinates of a state: bond stretches
// (type 1), linear bends (2), valence bends (3), proper torsions (4),
// improper torsions (5) and torsions about linear bends (6), each with its
// value z, printing scale, type, defining atoms and its row of the Wilson B
// matrix (column r of br: the derivatives of z(r) with respect to the
// Cartesian coordinates in angstrom).
//
// The set is built once per state from the bond matrix: the stretches first,
// in ascending atom pairs, then the walk over every ordered triple i-j-k
// (its bend and the torsions that start with it), then the torsions about
// the straight chains found on the way. Nothing reorders or removes a row
// afterwards: later steps and the result files index coordinates by row.
#pragma once

#include <cmath>
#include <span>
#include <string>
#include <vector>
#include "kvx/reading/input_data.hpp"
#include "kvx/states.hpp"
#include "math/vec3.hpp"

namespace kvx {

// Degrees per radian: the printing scale of every angular coordinate.
inline constexpr double int_coord_angle_scale = 57.29577951308232;
// The scale of a stretch, printed in angstrom.
inline constexpr double int_coord_length_scale = 1.0;

// Coordinate types (iztype).
enum IntCoordType : int {
  bond_stretch = 1,
  linear_bend = 2,
  valence_bend = 3,
  proper_torsion = 4,
  improper_torsion = 5,
  linear_torsion = 6,
};

// How many atoms a coordinate of this type is defined by (2, 3 or 4).
int int_coord_atom_count(int iztype);
// How many atoms row r is defined by: its type's count, and 4 for a linear
// bend with a reference atom (the fourth of intdef), which its bending
// planes pass through.
int int_coord_atom_count(const file_class::states& st, int r);
// "bond stretch", "linear bend", ... for messages.
const char* int_coord_type_name(int iztype);
// Row r of the state's set for messages: its type and atoms, as
// "proper torsion 2-1-4-5".
std::string int_coord_name(const file_class::states& st, int r);

// The state's geometry in angstrom (x * 0.529177249), atom a at [a - 1]:
// the builders' frame of lengths.
std::vector<math::Vec3> angstrom_geometry(const file_class::states& this_);

// r: the unit vector from x2 to x1; d: the distance |x1 - x2|. Coincident
// points give d = 0 and a vector that is not a number; the builders refuse
// such a coordinate (see require_defined_int_coord).
void get_r_d(const math::Vec3& x1, const math::Vec3& x2, math::Vec3& r, double& d);

// Starts the set with one stretch per bonded pair i < j (i outer, both
// ascending): z the distance in angstrom, intdef (i, j, 0, 0), B row +r at
// atom i and -r at atom j with r the unit vector from j to i. Sets nb and nr.
// br must be zero beforehand (get_int_coord clears it).
void get_int_stretch(file_class::states& this_);

// Appends the bends and torsions to the stretches: the walk over every
// ordered triple i-j-k with i bonded to j, whose candidates are the triples
// with k bonded to j (k != i) or added by the user (def_int), classified as a
// linear bend (centre with at most two bonds, sine of the angle below 0.05
// rad, or the user's code "l"; two rows, its bending in two perpendicular
// planes that contain the bond from j to its heavier end, of two alike the
// farther, which the row names first, whichever end has the lower number),
// a valence bend (or the user's code "a") or neither, each followed by its
// proper torsions (none through a linear bend: the torsions about its
// straight chain, or the out-of-plane angle at the chain's end, hold that
// turn) and improper torsions; then the torsions about the straight chains
// (linbon). Sets nl, na, nt, nit, nlt, nlin, nr and nv = n3 - 6.
//
// Improper torsions (where one atom carries all the branching): of each set
// of three ligands of the centre, the bond out of the plane of the other two
// is chosen by the molecule, never by number: among the ligands whose angle
// is defined (in both states with a partner), at the first of the masses,
// the bond lengths and the angle the other two open (each over both
// states) that tells them apart, the one unlike the other two, or of all
// unlike the lightest, the nearest, the one opposite the widest angle;
// ligands alike in all each stand out of the plane of the other two (three
// rows for NH3, twelve for CH4). The two plane atoms follow in the order
// heavier, then farther (both states), so that the molecule sets the
// angle's sign; of two alike, the lower number first. The row is appended
// after the bend of its triple (out-of-plane atom, centre, first plane
// atom).
//
// The bending planes of a linear bend come from the molecule: the first
// plane also holds its reference atom, the row's fourth atom, the nearest
// atom (fewest bonds from j, then lowest number; k itself last) that stands
// off the line of the bond j-i (the angle i-j-m not straight), so that
// both rows are unchanged by a rigid rotation or translation; their B rows
// are the exact derivatives of their values, with the reference atom's part.
// A triple straight to rounding (sine below 1e-7), or one without such an
// atom, bends along (1, 1, 0) as a straight chain does, with fourth atom 0:
// straight, any two perpendicular planes describe it alike.
//
// Stops (exit 1): an eleventh straight chain, "STOP too many linear bends in
// bmatred"; a coordinate that is undefined at the geometry (coincident
// atoms, a linear bend along the reference direction, a user-forced bend or
// torsion over collinear bonds), a message naming it and the state's
// frequency file.
void get_int_angle(file_class::states& this_, const input_data::InputData& keys);
// The same with each row chosen from both geometries of the pair, this_'s
// and partner's (the other state, same atoms), so that both states built so
// carry one set: a triple straight in either state is a linear bend (two
// rows) in both, and no proper torsion runs through it; the end of a linear
// bend that its planes contain is chosen by both states' masses and bond
// lengths; a valence bend needs its sine above the threshold in both;
// a torsion or improper torsion needs its bends open (or its out-of-plane
// angle defined) in both. Values and B rows are this_'s own. A linear bend
// keeps (1, 1, 0) only where it is straight to rounding in both states or
// no atom stands off its line in either; its reference atom must stand off
// the line in both states, or failing that in one: then the state where the
// atom lies on the line (the molecule is straight there) takes the other
// state's first plane as a direction fixed in the frame the two share, so
// that the component in that plane carries the whole bend; exact B rows
// there too.
void get_int_angle(file_class::states& this_, const file_class::states& partner, const input_data::InputData& keys);

// Whether a linear bend of the state takes its bending planes from the other
// state's geometry: its reference atom lies on the line of its bond j-i here
// (the molecule is straight here and bent in the other state).
bool takes_bending_planes_from_partner(const file_class::states& this_);

// The row after the count-th, for which the state's coordinate arrays are
// made room (file_class::hold_int_coords).
int next_int_coord_row(file_class::states& this_, int count);

// The lines that say why the internal-coordinate step ends the run, into the
// report (unit report, kvx.out unless told otherwise; when it is open) and
// onto standard output, each as it stands.
void tell_int_coord_end(const std::vector<std::string>& lines, int report = -1);

// An eleventh straight chain: told as above, then the stop "too many linear
// bends in bmatred" (exit 1).
[[noreturn]] void stop_on_too_many_linear_units(const file_class::states& this_, int limit);

// Below this fraction of G's largest eigenvalue, an eigenvalue is the
// rounding noise of a redundant combination rather than a small true one.
inline constexpr double small_g_eigenvalue_noise = 1e-12;

// The end of the run (exit 1) when the G matrix of the state kept count
// non-redundant coordinates, neither 3N-6 nor 3N-5: told as above, with
// the frequency file, the count and the numbers needed, a smaller gcut when
// the missing coordinates are eigenvalues between noise and the cut
// (eigenvalues: all of G's), and set_cart = .true. for a Cartesian-only run.
// The report is unit fout.
[[noreturn]] void stop_on_int_coord_count(const file_class::states& this_, int count, double gcut,
                                          std::span<const double> eigenvalues, int fout);

// Ends the run (exit 1) when the value of coordinate r or an element of its
// B row is not a finite number, with a message (tell_int_coord_end) naming the
// state's frequency file, the coordinate (row, type, atoms) and why it is
// undefined there (two of its atoms at one position, a linear bend along the
// reference direction, collinear bonds).
void require_defined_int_coord(const file_class::states& this_, int r);
// The same message and end, for a coordinate the builder found undefined
// before computing it.
[[noreturn]] void stop_on_undefined_int_coord(const file_class::states& this_, int r);

// Small 3-vector arithmetic of the builders.
namespace v3 {
inline double dot(const math::Vec3& a, const math::Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline math::Vec3 scaled(const math::Vec3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
inline math::Vec3 plus(const math::Vec3& a, const math::Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline math::Vec3 minus(const math::Vec3& a, const math::Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
// The sine belonging to the cosine of two unit vectors. A cosine that
// rounding put beyond +-1 gives 0 rather than no number, so an exactly
// straight triple is seen as straight; a cosine that is no number stays so.
inline double sine_of(double cosine) {
  const double s2 = 1.0 - cosine * cosine;
  return s2 < 0.0 ? 0.0 : std::sqrt(s2);
}
}  // namespace v3

}  // namespace kvx

namespace file_class {

// The internal coordinates of a state (run step 8, set_cart false): an atom
// without a bond prints "Atom " and its number (format ("Atom ", i10)) on
// standard output and stops with "unconnected atom in bmatred" (exit 1),
// before anything is changed; otherwise impropt is set (more than three
// atoms and exactly one atom with more than one bond), br cleared, and the
// stretches, bends and torsions built.
void get_int_coord(states& this_, const input_data::InputData& keys);
// The same with the rows chosen from this_'s and partner's geometries
// (kvx::get_int_angle with a partner): the set of one state of a pair.
void get_int_coord(states& this_, const states& partner, const input_data::InputData& keys);

}  // namespace file_class
