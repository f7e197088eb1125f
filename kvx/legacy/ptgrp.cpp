/*
 * Finds which of the eight point groups up to D2h a molecule has, and builds the symmetry-adapted
 * combinations of its basis functions. ptgrp tests seven operations with search, which records
 * each atom's partner in jrels; decide_group then picks the group and may exchange axes through
 * aswap, which keeps coordinates, flags, partners and the rotation matrix in step. After that
 * enforce makes the coordinates exactly symmetric and build_combinations fills the symmetry
 * records. Both need the final axes, so they must follow the exchanges.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/elements.hpp"
#include "kvx/legacy/matrix_kernels.hpp"
#include "kvx/legacy/records.hpp"
#include "kvx/legacy/symmetry.hpp"
#include "rt/format.hpp"
#include "rt/list_output.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace legacy {

namespace {

// The point groups: names, orders and their operations besides the identity.
constexpr std::array<const char*, 8> nmptg = {" C1", " CS", " C2", "C2V", "D2H", " CI", "C2H", " D2"};
constexpr std::array<int, 8> nrep = {1, 2, 2, 4, 8, 2, 4, 4};
// Row g - 1 belongs to group g. Its first nrep - 1 entries are operation numbers and the zeros are
// padding, so loops must end at nrep - 1.
constexpr int ioploc[8][7] = {
    {0, 0, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0}, {1, 6, 7, 0, 0, 0, 0},
    {1, 2, 3, 4, 5, 6, 7}, {4, 0, 0, 0, 0, 0, 0}, {1, 4, 5, 0, 0, 0, 0}, {1, 2, 3, 0, 0, 0, 0},
};
// The character table of D2h: Ag, Au, B1g, B1u, B2g, B2u, B3g, B3u under the
// operations 1..7. A subgroup with nr representations reads rows
// 8/nr, 2*8/nr, ... in the columns of its own operations.
constexpr int ictbl[8][7] = {
    {1, 1, 1, 1, 1, 1, 1},     {1, 1, 1, -1, -1, -1, -1}, {1, -1, -1, 1, 1, -1, -1}, {1, -1, -1, -1, -1, 1, 1},
    {-1, 1, -1, 1, -1, 1, -1}, {-1, 1, -1, -1, 1, -1, 1}, {-1, -1, 1, 1, -1, -1, 1}, {-1, -1, 1, -1, 1, 1, -1},
};

constexpr double tol = 1e-4;       // atoms within this match, and corrections below it pass silently
constexpr double in_plane = 1e-6;  // the plane rule's test of |y|

const rt::Format check_heading("(' The point group of the molecule is ',a3,a13)");
const rt::Format missing_operation("('ERROR op not found',i3,' for ptgrp',i3)");
const rt::Format swapped_atom("(i4,3f10.5)");
const rt::Format representation_counts("(8(1x,a,1h:,i5))");
const rt::Format rotation_matrix("(' Symmetry rotation matrix:' / 3(3f10.5/) )");

bool& flag(std::array<bool, 7>& op, int k) { return op[static_cast<std::size_t>(k - 1)]; }
bool flag(const std::array<bool, 7>& op, int k) { return op[static_cast<std::size_t>(k - 1)]; }

// The group that the found operations decide, with its axis exchanges.
int decide_group(ArrayRef<double, 2> xz, std::array<bool, 7>& op, int nop, ArrayRef<int, 2> jrels, int na,
                 ArrayRef<double, 2> r) {
  const auto exchange = [&](int i, int j) { aswap(xz, op, jrels, i, j, max_atoms, na, r); };
  // C2 about y or x goes to z.
  const auto axis_to_z = [&] {
    // Operations 1, 2 and 3 are the twofold axes about z, y and x. An axis already on z needs no
    // exchange.
    if (flag(op, 2))
      exchange(2, 3);
    else if (flag(op, 3))
      exchange(1, 3);
  };
  const auto all_in_xz_plane = [&] {
    // The groups with a vertical mirror call this after their axis is on z, so a small |y|
    // everywhere means the molecule lies in the xz plane.
    for (int i = 1; i <= na; ++i)
      if (std::abs(xz(i, 2)) > in_plane) return false;
    return true;
  };
  if (nop == 0) return 1;
  if (nop == 7) return 5;
  if (nop == 1) {
    // nop == 1 guarantees that one flag is set, so the search ends within the seven operations.
    int found = 1;
    while (!flag(op, found)) ++found;
    switch (found) {
      case 7: exchange(1, 3); return 2;  // mirror yz becomes xy
      case 6: exchange(2, 3); return 2;  // mirror xz becomes xy
      case 5: return 2;
      case 4: return 6;
      case 3: exchange(1, 3); return 3;  // the axis goes to z
      case 2: exchange(2, 3); return 3;
      default: return 3;
    }
  }
  // Inversion is tested before the vertical mirrors, because C2V is told apart from C2H by having
  // no inversion.
  if (flag(op, 4)) {
    axis_to_z();
    return 7;
  }
  if (flag(op, 6) || flag(op, 7)) {
    axis_to_z();
    // A planar molecule goes into the yz plane; a linear one on the z axis
    // is exchanged twice.
    if (all_in_xz_plane()) exchange(1, 2);
    if (all_in_xz_plane()) exchange(1, 2);
    return 4;
  }
  // Neither inversion nor a vertical mirror is present, which leaves the three twofold axes.
  return 8;
}

// The symmetry-adapted combinations of every representation of group g.
void build_combinations(int g, ConstArrayRef<int, 1> nbt, ConstArrayRef<int, 1> nbf, ConstArrayRef<int, 1> ibf, int na,
                        Records& rec) {
  Symtr& s = rec.symtr;
  s.nr = nrep[static_cast<std::size_t>(g - 1)];
  // Spacing of the rows read from ictbl: C2V has nr = 4, so kc = 2 and its representations use
  // rows 2, 4, 6 and 8.
  const int kc = 8 / s.nr;
  int u = 0;
  std::vector<bool> isinc(static_cast<std::size_t>(na) + 1);
  for (int ir = 1; ir <= s.nr; ++ir) {
    s.ns(ir) = 0;
    // u runs on across representations, so each one owns the range nslwr..nsupr. An empty one has
    // nsupr = nslwr - 1.
    s.nslwr(ir) = u + 1;
    std::fill(isinc.begin(), isinc.end(), false);
    int f = 0;
    for (int i = 1; i <= na; ++i) {
      if (isinc[static_cast<std::size_t>(i)]) {
        // The atom was already covered as the partner of an earlier one, yet f must still step
        // over its functions to stay aligned with nbt.
        f += nbf(i);
        continue;
      }
      for (int p = 1; p <= nbf(i); ++p) {
        ++f;
        // The set starts with atom i itself at sign +1; the operations add partners, whose sign 0
        // means not yet determined.
        std::array<int, max_set> irs{i}, isign{1};
        int nirs = 1;
        bool belongs = true;
        for (int k = 1; k <= s.nr - 1; ++k) {
          const int o = ioploc[g - 1][k - 1];
          // The column is the operation's place k in the group's list, not its number o. For C2V,
          // ir = 2 reads row 4, giving 1, -1, -1 for operations 1, 6 and 7.
          const int c = ictbl[ir * kc - 1][k - 1];
          const int sf = rec.jsymt(nbt(f), o);
          const int a = s.jrels(i, o);
          if (a == 0) {
            // On an atom that stays in place the function goes into sf times itself, so it fits
            // the representation if sf equals the character.
            if (sf != c) belongs = false;
            continue;
          }
          int t = 0;
          while (t < nirs && irs[static_cast<std::size_t>(t)] != a) ++t;
          if (t == nirs) {
            if (nirs == max_set) rt::stop("ptgrp: more than 8 atoms related by symmetry to atom " + std::to_string(i), rt::exit_data_error);
            irs[static_cast<std::size_t>(nirs)] = a;
            isign[static_cast<std::size_t>(nirs)] = 0;
            ++nirs;
            isinc[static_cast<std::size_t>(a)] = true;
          }
          const int sigma = c * sf;
          int& sign = isign[static_cast<std::size_t>(t)];
          // Two operations can lead to the same partner. If they ask for opposite signs the
          // contributions cancel, and the function has no combination in this representation.
          if (sign == 0)
            sign = sigma;
          else if (sign != sigma)
            belongs = false;
        }
        if (!belongs) continue;
        ++u;
        ++s.ns(ir);
        s.nstr(u) = nirs;
        for (int t = 1; t <= nirs; ++t) {
          const int atom = irs[static_cast<std::size_t>(t - 1)];
          // Stores the signed number of the matching function on each atom: with ibf(i) = 1, f = 3
          // and ibf(atom) = 6 it is 8. This needs related atoms to list their functions in the
          // same order.
          s.istr(t, u) = isign[static_cast<std::size_t>(t - 1)] * (ibf(atom) + f - ibf(i));
        }
      }
    }
    s.nsupr(ir) = u;
  }
}

}  // namespace

void search(bool& op, ArrayRef<int, 1> jrels, const std::array<int, 3>& jsymt, ConstArrayRef<double, 2> xz,
            ConstArrayRef<int, 1> nat, ConstArrayRef<double, 1> atmas, int na) {
  // A zero entry means the atom stays in place. The entries are complete if op ends up true; a
  // failed search can leave some of them filled.
  for (int i = 1; i <= na; ++i) jrels(i) = 0;
  op = false;
  for (int i = 1; i <= na; ++i) {
    if (jrels(i) >= 1) continue;
    bool stays = true;
    // An atom stays if every coordinate that the operation reverses is within tol of zero.
    for (int k = 1; k <= 3; ++k)
      if (jsymt[static_cast<std::size_t>(k - 1)] == -1 && std::abs(xz(i, k)) > tol) stays = false;
    if (stays) continue;
    int partner = 0;
    for (int j = 1; j <= na && partner == 0; ++j) {
      // Element and mass must both agree exactly, so isotopes of one element are not exchanged by
      // symmetry.
      if (j == i || nat(j) != nat(i) || atmas(j) != atmas(i)) continue;
      bool image = true;
      for (int k = 1; k <= 3; ++k)
        if (std::abs(xz(i, k) - jsymt[static_cast<std::size_t>(k - 1)] * xz(j, k)) > tol) image = false;
      if (image) partner = j;
    }
    // One atom without an image rules the operation out, and op is still false at this point.
    if (partner == 0) return;
    // Each of these operations is its own inverse, so the relation is entered both ways and the
    // partner is skipped later.
    jrels(i) = partner;
    jrels(partner) = i;
  }
  op = true;
}

void aswap(ArrayRef<double, 2> xz, std::array<bool, 7>& op, ArrayRef<int, 2> jrels, int i, int j, int ma, int na,
           ArrayRef<double, 2> r) {
  // Axis i has its twofold rotation at 4 - i and its perpendicular mirror at 8 - i. Exchanging y
  // and z swaps operations 2 with 1 and 6 with 5; inversion, 4, is unaffected.
  std::swap(flag(op, 4 - i), flag(op, 4 - j));
  std::swap(flag(op, 8 - i), flag(op, 8 - j));
  rt::write_list(rt::stdout_unit, "swap", i, j);
  if (na > ma) rt::detail::index_out_of_range(jrels.name(), 1, na, 1, ma);
  for (int k = 1; k <= na; ++k) {
    const double t = xz(k, i);
    xz(k, i) = xz(k, j);
    // The minus sign makes the exchange a quarter turn rather than a reflection, so the molecule
    // keeps its handedness.
    xz(k, j) = -t;
    std::swap(jrels(k, 4 - i), jrels(k, 4 - j));
    std::swap(jrels(k, 8 - i), jrels(k, 8 - j));
    rt::write(rt::stdout_unit, swapped_atom, k, xz(k, 1), xz(k, 2), xz(k, 3));
  }
  // r1 carries the old coordinates onto the new ones.
  std::array<double, 9> r1{}, product{};
  const auto m3 = [](std::array<double, 9>& v, const char* name) { return rt::matrix_view(v.data(), 3, 3, 3, name); };
  // The axis left alone: i = 2 and j = 3 give l = 1. i and j must differ.
  const int l = 6 - i - j;
  m3(r1, "r1")(i, j) = 1.0;
  m3(r1, "r1")(j, i) = -1.0;
  m3(r1, "r1")(l, l) = 1.0;
  // Multiplying from the left adds this turn after the earlier ones. The product is formed apart,
  // as mmult may not overwrite a factor, and copied back.
  mmult(3, 3, m3(product, "r"), m3(r1, "r1"), r);
  for (int q = 1; q <= 3; ++q)
    for (int p = 1; p <= 3; ++p) r(p, q) = m3(product, "r")(p, q);
}

void enforce(const std::array<bool, 7>& op, ConstArrayRef<int, 2> jrels, ConstArrayRef<int, 2> jsymt,
             ArrayRef<double, 2> xz, int ma, int na) {
  if (na > ma) rt::detail::index_out_of_range(jrels.name(), 1, na, 1, ma);
  for (int iop = 1; iop <= 7; ++iop) {
    if (!flag(op, iop)) continue;
    rt::write_list(rt::stdout_unit, "enforcing symm op", iop, " jsymt=", jsymt(1, iop), jsymt(2, iop), jsymt(3, iop));
    for (int i = 1; i <= na; ++i) {
      const int j = jrels(i, iop);
      if (j == 0) {
        for (int k = 1; k <= 3; ++k) {
          // An atom that maps onto itself must have exactly zero in each coordinate the operation
          // reverses.
          if (jsymt(k, iop) != -1) continue;
          if (std::abs(xz(i, k)) > tol) rt::write_list(rt::stdout_unit, iop, "zeroed", i, k, xz(i, k));
          xz(i, k) = 0.0;
        }
        continue;
      }
      for (int k = 1; k <= 3; ++k) {
        // Averages the atom with its partner's image. With sign -1, 1.00002 and -1.0 become
        // 1.00001 and -1.00001; when the loop reaches the partner, the pair already agrees.
        const double v = (jsymt(k, iop) * xz(j, k) + xz(i, k)) / 2;
        if (std::abs(v - xz(i, k)) > tol)
          rt::write_list(rt::stdout_unit, iop, "ave", i, j, k, xz(i, k), xz(j, k), jsymt(k, iop));
        xz(i, k) = v;
        xz(j, k) = jsymt(k, iop) * v;
      }
    }
  }
}

void ptgrp(ArrayRef<double, 2> xz, ConstArrayRef<int, 1> nat, ConstArrayRef<double, 1> atmas,
           ConstArrayRef<int, 1> nbt, ConstArrayRef<int, 1> nbf, ConstArrayRef<int, 1> ibf, int na, int n,
           ArrayRef<double, 2> r, std::string& pgrp) {
  // The records hold 140 atoms and 420 functions.
  if (na > max_atoms || n > max_functions)
    rt::stop("ptgrp: " + std::to_string(na) + " atoms and " + std::to_string(n) +
                 " basis functions: at most 140 and 420",
             rt::exit_data_error);
  Records& rec = records();
  Symtr& s = rec.symtr;
  // r starts as the identity and gathers the axis exchanges, so it stays the identity when a group
  // is prescribed.
  for (int q = 1; q <= 3; ++q)
    for (int p = 1; p <= 3; ++p) r(p, q) = p == q ? 1.0 : 0.0;

  rt::Array<std::string, 1> symbols("symbols", std::max(na, 1));
  for (std::string& sym : symbols) sym = "  ";
  lib::nat_to_symbol(na, nat, symbols);

  std::array<bool, 7> op{};
  int nop = 0;
  for (int k = 1; k <= 7; ++k) {
    // The first three rows of jsymt hold the signs that the operation gives to x, y and z.
    const std::array<int, 3> signs = {rec.jsymt(1, k), rec.jsymt(2, k), rec.jsymt(3, k)};
    search(flag(op, k), s.jrels.view().column(k), signs, xz, nat, atmas, na);
    if (flag(op, k)) ++nop;
    rt::write_list(rt::stdout_unit, "symm operator ", k, ": ", flag(op, k), " nop=", nop);
  }

  // A group number below 1 asks for detection. The number found is stored in the records, so a
  // later call checks that group instead unless the number is reset.
  if (s.nptg < 1) {
    rec.iswap = 0;
    s.nptg = decide_group(xz, op, nop, s.jrels, na, r);
    if (rec.iswap == 1) s.nptg = 1;
  } else {
    if (s.nptg > 8) rt::detail::index_out_of_range("nmptg", 1, s.nptg, 1, 8);
    rt::write(rt::stdout_unit, check_heading, nmptg[static_cast<std::size_t>(s.nptg - 1)]);
    // A prescribed group may be smaller than the molecule's own: its operations must all be
    // present, and further ones are accepted.
    for (int k = 1; k <= nrep[static_cast<std::size_t>(s.nptg - 1)] - 1; ++k) {
      const int o = ioploc[s.nptg - 1][k - 1];
      if (!flag(op, o)) {
        rt::write(rt::stdout_unit, missing_operation, o, s.nptg);
        rt::stop("RESTART SYMMETRY", rt::exit_data_error);
      }
    }
  }
  pgrp = nmptg[static_cast<std::size_t>(s.nptg - 1)];
  rt::write(rt::stdout_unit, check_heading, pgrp);
  rt::write(report_unit, check_heading, pgrp);

  // Uses every operation found, including those outside a smaller prescribed group.
  enforce(op, s.jrels, rec.jsymt, xz, max_atoms, na);
  build_combinations(s.nptg, nbt, nbf, ibf, na, rec);
  // Functions beyond the combinations formed (a basis that is not the same
  // on related atoms) get no weight.
  for (int u = 1; u <= n; ++u) s.stwt(u) = u <= s.nsupr(s.nr) ? std::sqrt(1.0 / s.nstr(u)) : 0.0;

  if (s.nptg > 1) {
    rt::write_list(rt::stdout_unit, "cartesian coord symmetries:");
    // Labels and counts alternate to match the repeated part of the format. All labels are filled
    // in before views of them are taken.
    std::vector<rt::Item> items;
    std::vector<std::string> labels(static_cast<std::size_t>(s.nr));
    std::vector<int> counts(static_cast<std::size_t>(s.nr));
    for (int ir = 1; ir <= s.nr; ++ir) {
      labels[static_cast<std::size_t>(ir - 1)] = rec.nmrep(ir, s.nptg);
      counts[static_cast<std::size_t>(ir - 1)] = s.ns(ir);
    }
    for (int ir = 0; ir < s.nr; ++ir) {
      items.push_back(rt::Item::of(std::string_view(labels[static_cast<std::size_t>(ir)])));
      items.push_back(rt::Item::of(static_cast<std::int32_t>(counts[static_cast<std::size_t>(ir)])));
    }
    rt::write_items(rt::stdout_unit, representation_counts, items);
  }
  rt::write(rt::stdout_unit, rotation_matrix, r(1, 1), r(1, 2), r(1, 3), r(2, 1), r(2, 2), r(2, 3), r(3, 1), r(3, 2),
            r(3, 3));
}

}  // namespace legacy
