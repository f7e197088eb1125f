/*
 * Applies the user's added and deleted coordinates and explains the additions that had no effect.
 * def_bond edits the bond matrix and def_int answers queries about single atom tuples. def_int
 * compares atoms in the given order only, so oriented_user_entries supplies lists turned by the
 * bond matrix to the direction in which the coordinates are built.
 * report_unapplied_user_int_coords works on a finished state: it looks for each added entry among
 * the state's coordinates and, where none matches, has reason test the possible causes in turn.
 */
#include "kvx/internal/user_int_coord.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/constants.hpp"
#include "kvx/internal/int_coord.hpp"

#include "rt/list_output.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace kvx {

namespace {

// Trimmed first, so blanks that pad the stored type do not spoil the comparison.
bool is_bond_entry(const rt::Array<std::string, 1>& type, int e) { return rt::trim(type(e)) == "b"; }

void set_bonds(const rt::Array<int, 2>& def, const rt::Array<std::string, 1>& type, int count, bool bonded,
               rt::Array<bool, 2>& bond) {
  for (int e = 1; e <= count; ++e) {
    if (!is_bond_entry(type, e)) continue;
    const int a1 = def(1, e);
    const int a2 = def(2, e);
    // Both halves are written so that the matrix stays symmetric. The atom numbers index it
    // directly and must lie within 1 to natom.
    bond(a1, a2) = bonded;
    bond(a2, a1) = bond(a1, a2);
  }
}

// How many leading atoms of an entry a query of this type compares.
int compared_atoms(char int_type) {
  switch (int_type) {
    case 'b': return 2;
    case 'a': return 3;
    case 'd': return 4;
    default: break;
  }
  // No generator asks with another type: this is a fault of the caller.
  rt::write_list(rt::stdout_unit, "int_type should be 'b', 'a' or 'd'!");
  rt::write_list(rt::stdout_unit, "STOP!");
  rt::error_exit(rt::exit_data_error);
}

bool finds_entry(const rt::Array<int, 2>& def, int count, char int_type, const int (&atoms)[4]) {
  for (int e = 1; e <= count; ++e) {
    // Asked for inside the loop, so an unknown type stops the run only when the list has an entry
    // to visit.
    const int n = compared_atoms(int_type);
    bool same = true;
    // The comparison is literal: the entry (4, 2, 7) does not answer a query for 7, 2, 4. Atoms
    // beyond the first n are ignored.
    for (int p = 1; p <= n && same; ++p) same = def(p, e) == atoms[p - 1];
    if (same) return true;
  }
  return false;
}

}  // namespace

void def_bond(const input_data::InputData& keys, rt::Array<bool, 2>& bond) {
  // Additions first, so that a deletion of the same pair wins.
  if (keys.if_add_int_coord)
    set_bonds(keys.def_add_int_coord, keys.def_add_int_type, keys.n_add_int_coord, true, bond);
  if (keys.if_del_int_coord)
    set_bonds(keys.def_del_int_coord, keys.def_del_int_type, keys.n_del_int_coord, false, bond);
}

int def_int(const input_data::InputData& keys, char int_type, int i, int j, int k, int l) {
  const int atoms[4] = {i, j, k, l};
  // A tuple found in both lists counts as added, whereas in def_bond the deletion of a pair wins.
  // Arguments beyond the atoms that the type compares have no effect, but still need some value.
  if (finds_entry(keys.def_add_int_coord, keys.n_add_int_coord, int_type, atoms)) return 1;
  if (finds_entry(keys.def_del_int_coord, keys.n_del_int_coord, int_type, atoms)) return -1;
  return 0;
}

namespace {

// Turns entry e of def (atoms in rows 1 to 4) to the way the walk builds it.
void orient_entry(rt::Array<int, 2>& def, int e, const rt::Array<bool, 2>& bond, int natom) {
  // All four atoms are copied first, so the swaps below can overwrite the entry freely.
  const int a1 = def(1, e), a2 = def(2, e), a3 = def(3, e), a4 = def(4, e);
  const auto atom = [natom](int a) { return a >= 1 && a <= natom; };
  // A two-atom entry leaves here because its third atom is not a valid number; its direction does
  // not matter to the symmetric bond matrix.
  if (!atom(a1) || !atom(a2) || !atom(a3)) return;
  if (a4 <= 0) {
    // The entry (7, 2, 4) with both bonds present becomes (4, 2, 7), since 4 is below 7. With only
    // the bond 7-2 it stays, and with only 4-2 it is turned. With neither bond it stays as
    // written.
    const bool forward = bond(a1, a2), backward = bond(a3, a2);
    if (backward && (!forward || a3 < a1)) {
      def(1, e) = a3;
      def(3, e) = a1;
    }
    return;
  }
  if (!atom(a4)) return;
  // The same choice for a torsion, decided by the end bonds and then by the inner atoms: (1, 5, 3,
  // 8) with both 1-5 and 8-3 bonded becomes (8, 3, 5, 1), because 3 is below 5.
  const bool forward = bond(a1, a2), backward = bond(a4, a3);
  if (backward && (!forward || a3 < a2)) {
    def(1, e) = a4;
    def(2, e) = a3;
    def(3, e) = a2;
    def(4, e) = a1;
  }
}

// How many atoms entry e names: 2, 3 or 4.
int entry_atoms(const rt::Array<int, 2>& def, int e) {
  // Unused places hold zero or less, and the first of them ends the entry.
  if (def(3, e) <= 0) return 2;
  return def(4, e) <= 0 ? 3 : 4;
}

// Entry e of the add list as the user wrote it: its code and atoms.
std::string entry_text(const input_data::InputData& keys, int e) {
  // Gives text such as: entry 2 of def_add_int_coord ("l" 4 2 7). A blank code is left out
  // together with its quotes.
  const std::string code(rt::trim(rt::adjustl(keys.def_add_int_coord_c(1, e))));
  std::string text = "entry " + std::to_string(e) + " of def_add_int_coord (";
  if (!code.empty()) text.append("\"").append(code).append("\" ");
  for (int p = 1; p <= entry_atoms(keys.def_add_int_coord, e); ++p) {
    if (p > 1) text.push_back(' ');
    text.append(std::to_string(keys.def_add_int_coord(p, e)));
  }
  text.push_back(')');
  return text;
}

bool same_atoms(const file_class::states& st, int r, const std::vector<int>& atoms) {
  // Only the first n atoms of the row are compared, so a linear bend that carries a reference atom
  // in its fourth place still matches its three atoms.
  const int n = static_cast<int>(atoms.size());
  bool forward = true, backward = true;
  for (int p = 1; p <= n; ++p) {
    forward = forward && st.intdef(p, r) == atoms[static_cast<std::size_t>(p - 1)];
    backward = backward && st.intdef(p, r) == atoms[static_cast<std::size_t>(n - p)];
  }
  return forward || backward;
}

// Whether the set holds a row of one of the types on the atoms (either
// way round).
bool holds(const file_class::states& st, const std::vector<int>& types, const std::vector<int>& atoms) {
  for (int r = 1; r <= st.nr; ++r)
    if (std::find(types.begin(), types.end(), st.iztype(r)) != types.end() && same_atoms(st, r, atoms)) return true;
  return false;
}

bool deleted(const input_data::InputData& keys, const std::vector<int>& atoms) {
  for (int e = 1; e <= keys.n_del_int_coord; ++e) {
    // The sizes must agree here, unlike in finds_entry: a deleted torsion does not count as the
    // deletion of the bend on its first three atoms.
    if (entry_atoms(keys.def_del_int_coord, e) != static_cast<int>(atoms.size())) continue;
    bool forward = true, backward = true;
    const int n = static_cast<int>(atoms.size());
    for (int p = 1; p <= n; ++p) {
      forward = forward && keys.def_del_int_coord(p, e) == atoms[static_cast<std::size_t>(p - 1)];
      backward = backward && keys.def_del_int_coord(p, e) == atoms[static_cast<std::size_t>(n - p)];
    }
    if (forward || backward) return true;
  }
  return false;
}

// The angle a-centre-b of the state in degrees.
double angle_degrees(const file_class::states& st, int a, int centre, int b) {
  const std::vector<math::Vec3> xa = angstrom_geometry(st);
  math::Vec3 ra{}, rb{};
  double da = 0.0, db = 0.0;
  get_r_d(xa[static_cast<std::size_t>(a - 1)], xa[static_cast<std::size_t>(centre - 1)], ra, da);
  get_r_d(xa[static_cast<std::size_t>(b - 1)], xa[static_cast<std::size_t>(centre - 1)], rb, db);
  // The dot product is used as the cosine, which needs ra and rb to be unit vectors. Rounding can
  // carry it slightly past 1 for a straight angle, where acos would return NaN, so it is clamped.
  return std::acos(std::clamp(v3::dot(ra, rb), -1.0, 1.0)) * int_coord_angle_scale;
}

std::string fixed2(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// Why the add entry with these (oriented) atoms and code is not in the set.
std::string reason(const input_data::InputData& keys, const file_class::states& st, const std::vector<int>& atoms,
                   const std::string& code) {
  const auto n = [](int a) { return std::to_string(a); };
  const int count = static_cast<int>(atoms.size());
  // The tests run from the most definite cause to the least, and the first that applies gives the
  // text. The atom numbers index the state's arrays below, so the caller must have checked their
  // range.
  if (deleted(keys, atoms)) return "def_del_int_coord deletes the same coordinate";
  if (count == 2)
    return keys.if_add_int_coord ? "the bond is not made" : "if_add_int_coord is not .true., so the bond is not added";
  const int a1 = atoms[0], a2 = atoms[1], a3 = atoms[2];
  if (count == 3) {
    // One bonded end is enough to pass this test; a linear bend is held to both bonds further
    // down.
    if (!st.bond(a1, a2) && !st.bond(a3, a2))
      return "atom " + n(a2) + " is bonded to neither atom " + n(a1) + " nor atom " + n(a3);
    if (code == "l" && st.bond_num(a2) > 2) {
      const auto length = [&st](int a, int b) {
        double sum = 0.0;
        // The coordinates are in bohr; the length is converted once, after the root.
        for (int c = 1; c <= 3; ++c) sum += (st.x(c, a) - st.x(c, b)) * (st.x(c, a) - st.x(c, b));
        return std::sqrt(sum) * constants::bohr_to_angstrom;
      };
      std::string others;
      int longest = 0;
      for (int b = 1; b <= st.natom; ++b) {
        if (!st.bond(a2, b)) continue;
        if (!others.empty()) others.append(", ");
        others.append(n(b));
        // The two ends of the requested bend are passed over, since deleting their bonds would
        // remove the bend itself. If centre 2 is bonded to 1, 3, 5 and 6, the entry is 1 2 3, and
        // 2-6 is longer than 2-5, the text names 2-6. On equal lengths the lower atom number
        // stays.
        if (b != a1 && b != a3 && (longest == 0 || length(a2, b) > length(a2, longest))) longest = b;
      }
      std::string text = "its centre, atom " + n(a2) + ", has " + n(st.bond_num(a2)) + " bonds (to atoms " + others +
                         "), and a linear bend needs a centre of at most two";
      if (longest != 0)
        text += " (its longest other bond, " + n(a2) + "-" + n(longest) + " of " + fixed2(length(a2, longest)) +
                " angstrom, can be deleted with def_del_int_coord)";
      return text;
    }
    if (code == "l" && !(st.bond(a1, a2) && st.bond(a3, a2)))
      return "a linear bend needs the bonds " + n(a1) + "-" + n(a2) + " and " + n(a2) + "-" + n(a3);
    // Reached when no bond explains the absence; the measured angle is given so that the user can
    // judge the geometry.
    return "the walk leaves the angle out at this geometry (" + fixed2(angle_degrees(st, a1, a2, a3)) +
           " degrees in the state read from " + std::string(rt::trim(st.ffreq)) + ")";
  }
  const int a4 = atoms[3];
  if (!st.bond(a1, a2) && !st.bond(a4, a3))
    return "neither atoms " + n(a1) + " and " + n(a2) + " nor atoms " + n(a3) + " and " + n(a4) + " are bonded";
  return "the walk leaves the torsion out at this geometry";
}

}  // namespace

input_data::InputData oriented_user_entries(const input_data::InputData& keys, const rt::Array<bool, 2>& bond) {
  // The turning is done on a copy, so the caller's lists keep the order in which the user wrote
  // them.
  input_data::InputData oriented = keys;
  const int natom = bond.extent(1);
  for (int e = 1; e <= keys.n_add_int_coord; ++e) orient_entry(oriented.def_add_int_coord, e, bond, natom);
  for (int e = 1; e <= keys.n_del_int_coord; ++e) orient_entry(oriented.def_del_int_coord, e, bond, natom);
  return oriented;
}

void report_unapplied_user_int_coords(const input_data::InputData& keys, const file_class::states& st, int report) {
  if (keys.n_add_int_coord == 0) return;
  // Only the search uses the turned entries. The messages quote keys, so the user sees the atoms
  // as typed, and deleted can take keys too because it compares in both directions.
  const input_data::InputData oriented = oriented_user_entries(keys, st.bond);
  std::vector<std::string> lines;
  for (int e = 1; e <= keys.n_add_int_coord; ++e) {
    const int count = entry_atoms(oriented.def_add_int_coord, e);
    std::vector<int> atoms;
    for (int p = 1; p <= count; ++p) atoms.push_back(oriented.def_add_int_coord(p, e));
    // An entry with an atom number outside the state is passed over without a message, before its
    // numbers are used as indices.
    if (std::any_of(atoms.begin(), atoms.end(), [&st](int a) { return a < 1 || a > st.natom; })) continue;
    const std::string code(rt::trim(rt::adjustl(keys.def_add_int_coord_c(1, e))));
    // The codes "l" and "a" pin a three-atom entry to one kind of bend; with another code either
    // kind satisfies it. A four-atom entry is satisfied by any of the three torsion kinds,
    // whatever its code.
    std::vector<int> types;
    if (count == 2)
      types = {bond_stretch};
    else if (count == 3)
      types = code == "l" ? std::vector<int>{linear_bend}
              : code == "a" ? std::vector<int>{valence_bend}
                            : std::vector<int>{linear_bend, valence_bend};
    else
      types = {proper_torsion, improper_torsion, linear_torsion};
    if (holds(st, types, atoms)) continue;
    lines.push_back("Warning! The internal coordinate of " + entry_text(keys, e) +
                    " is not applied: " + reason(keys, st, atoms, code) + ".");
  }
  // The lines are gathered first and handed over in one call, which is not made when there are
  // none.
  if (!lines.empty()) tell_int_coord_end(lines, report);
}

}  // namespace kvx
