#include "kvx/relation/kvx_ord.hpp"

#include <cmath>
#include <vector>

#include "kvx/relation/large_elements.hpp"
#include "math/index_sort.hpp"
#include "rt/text.hpp"

namespace kvx {

namespace {

struct Tables {
  int n3;
  lib::ConstArrayRef<double, 2> s;  // S(g,e)
  lib::ArrayRef<int, 2> idx1, idx2;

  double overlap(int g, int e) const { return std::fabs(s(s.lbound(1) + g - 1, s.lbound(2) + e - 1)); }
  void put(int row, int g, int e) const {
    idx1(idx1.lbound(1) + row - 1, idx1.lbound(2)) = g;
    idx2(idx2.lbound(1) + row - 1, idx2.lbound(2)) = e;
  }
};

// The greedy pairing of the state-1 modes g with the state-2 modes e (mode
// numbers, distinct on each side, neither list empty) by their elements of
// S(g,e): g and e are rewritten as large_elements leaves them, and the
// number of pairs, their leading entries, is returned.
int pair_block(const Tables& t, std::vector<int>& g, std::vector<int>& e, int sort_mode) {
  const int nj = static_cast<int>(g.size()), nk = static_cast<int>(e.size());
  rt::Array<double, 2> block("kvx_ord%block", nj, nk);
  for (int k = 1; k <= nk; ++k)
    for (int j = 1; j <= nj; ++j)
      block(j, k) = t.s(t.s.lbound(1) + g[static_cast<std::size_t>(j - 1)] - 1,
                        t.s.lbound(2) + e[static_cast<std::size_t>(k - 1)] - 1);
  const rt::View<int, 1> gv(g.data(), {rt::Bounds{1, nj}}, {1}, "kvx_ord%g");
  const rt::View<int, 1> ev(e.data(), {rt::Bounds{1, nk}}, {1}, "kvx_ord%e");
  large_elements(nj, nk, gv, ev, block, sort_mode);
  return std::min(nj, nk);
}

// Modes first..last.
std::vector<int> range(int first, int last) {
  std::vector<int> v;
  for (int i = first; i <= last; ++i) v.push_back(i);
  return v;
}

// Writes the pairs of a block to rows row + 1, row + 2, ...; returns the
// last row written.
int put_pairs(const Tables& t, int row, const std::vector<int>& g, const std::vector<int>& e, int pairs) {
  for (int q = 0; q < pairs; ++q) t.put(++row, g[static_cast<std::size_t>(q)], e[static_cast<std::size_t>(q)]);
  return row;
}

void split_layout(const Tables& t, int sort_mode, int rigid_rows) {
  const int n = std::min(rigid_rows, t.n3);
  std::vector<char> taken(static_cast<std::size_t>(n + 1), 0);
  for (int i = 1; i <= n; ++i) {
    double best = 0.0;
    int chosen = 0;
    for (int j = 1; j <= n; ++j)
      if (!taken[static_cast<std::size_t>(j)] && t.overlap(i, j) > best) {
        best = t.overlap(i, j);
        chosen = j;
      }
    // Nothing above 0 left: mode i when it is free, else the first free one,
    // so that no mode is given to two rows.
    if (chosen == 0) {
      chosen = i;
      for (int j = 1; taken[static_cast<std::size_t>(chosen)]; ++j) chosen = j;
    }
    taken[static_cast<std::size_t>(chosen)] = 1;
    t.put(i, i, chosen);
  }
  if (t.n3 <= rigid_rows) return;
  std::vector<int> g = range(rigid_rows + 1, t.n3), e = g;
  put_pairs(t, rigid_rows, g, e, pair_block(t, g, e, sort_mode));
}

// How many of a pair's two modes are rigid motions (modes 1 to rigid_rows
// of their state).
int rigid_count(int g, int e, int rigid_rows) { return (g <= rigid_rows ? 1 : 0) + (e <= rigid_rows ? 1 : 0); }

// The pairs (g[q], e[q]), q < pairs, reordered so that those of two rigid
// modes come first, then those of one, then the vibrations, each group in
// the order it had: the rows of the rigid motions hold the rigid modes
// whatever order the layout lists its pairs in.
void rigid_pairs_first(std::vector<int>& g, std::vector<int>& e, int pairs, int rigid_rows) {
  std::vector<int> order(static_cast<std::size_t>(pairs));
  for (int q = 0; q < pairs; ++q) order[static_cast<std::size_t>(q)] = q;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return rigid_count(g[static_cast<std::size_t>(a)], e[static_cast<std::size_t>(a)], rigid_rows) >
           rigid_count(g[static_cast<std::size_t>(b)], e[static_cast<std::size_t>(b)], rigid_rows);
  });
  const std::vector<int> g0 = g, e0 = e;
  for (int q = 0; q < pairs; ++q) {
    g[static_cast<std::size_t>(q)] = g0[static_cast<std::size_t>(order[static_cast<std::size_t>(q)])];
    e[static_cast<std::size_t>(q)] = e0[static_cast<std::size_t>(order[static_cast<std::size_t>(q)])];
  }
}

void whole_layout(const Tables& t, int sort_mode, int rigid_rows) {
  std::vector<int> g = range(1, t.n3), e = g;
  const int pairs = pair_block(t, g, e, sort_mode);
  rigid_pairs_first(g, e, pairs, rigid_rows);
  put_pairs(t, 0, g, e, pairs);
}

bool same_name(std::string_view label, std::string_view name) { return rt::trim(label) == rt::trim(name); }

void species_layout(const Tables& t, lib::ConstArrayRef<double, 1> freq1, lib::ConstArrayRef<double, 1> freq2,
                    lib::ConstArrayRef<std::string, 1> symm1, lib::ConstArrayRef<std::string, 1> symm2, int nrep,
                    lib::ConstArrayRef<std::string, 1> nmrep, int sort_mode, int rigid_rows) {
  const int n3 = t.n3;
  // The global pairing, ordered by the mean frequency of each pair.
  std::vector<int> g = range(1, n3), e = g;
  pair_block(t, g, e, sort_mode);
  rt::Array<double, 1> mean("kvx_ord%freq_abs_average", n3);
  rt::Array<int, 1> by_mean("kvx_ord%by_mean", n3);
  for (int p = 1; p <= n3; ++p) {
    const int gp = g[static_cast<std::size_t>(p - 1)], ep = e[static_cast<std::size_t>(p - 1)];
    mean(p) = (std::fabs(freq1(freq1.lbound(1) + gp - 1)) + std::fabs(freq2(freq2.lbound(1) + ep - 1))) / 2.0;
  }
  lib::indexx(n3, mean, by_mean);
  std::vector<int> pg(static_cast<std::size_t>(n3)), pe(static_cast<std::size_t>(n3));  // P(1..n3)
  for (int p = 1; p <= n3; ++p) {
    pg[static_cast<std::size_t>(p - 1)] = g[static_cast<std::size_t>(by_mean(p) - 1)];
    pe[static_cast<std::size_t>(p - 1)] = e[static_cast<std::size_t>(by_mean(p) - 1)];
  }
  // The rigid rows take the pairs of rigid modes, which their frequencies
  // near zero put first but for a straight state's bend on a rigid row or
  // a vibration softer than the rigid modes of a Hessian left unprojected.
  rigid_pairs_first(pg, pe, n3, rigid_rows);

  const int rigid = std::min(rigid_rows, n3);
  std::vector<int> g6(pg.begin(), pg.begin() + rigid), e6(pe.begin(), pe.begin() + rigid);
  int row = put_pairs(t, 0, g6, e6, pair_block(t, g6, e6, sort_mode));

  // Per species, the modes of P(7..n3) that carry its name in each state,
  // each mode in one list at most; then the pairs, written in lockstep.
  std::vector<char> listed1(static_cast<std::size_t>(n3 + 1), 0), listed2 = listed1;
  std::vector<char> placed1 = listed1, placed2 = listed1;
  for (int r = 1; r <= nrep; ++r) {
    const std::string& name = nmrep(nmrep.lbound(1) + r - 1);
    std::vector<int> list1, list2;
    for (int p = rigid + 1; p <= n3; ++p) {
      const int gp = pg[static_cast<std::size_t>(p - 1)], ep = pe[static_cast<std::size_t>(p - 1)];
      if (!listed1[static_cast<std::size_t>(gp)] && same_name(symm1(symm1.lbound(1) + gp - 1), name)) {
        listed1[static_cast<std::size_t>(gp)] = 1;
        list1.push_back(gp);
      }
      if (!listed2[static_cast<std::size_t>(ep)] && same_name(symm2(symm2.lbound(1) + ep - 1), name)) {
        listed2[static_cast<std::size_t>(ep)] = 1;
        list2.push_back(ep);
      }
    }
    if (list1.empty() || list2.empty()) continue;
    const int pairs = pair_block(t, list1, list2, sort_mode);
    for (int q = 0; q < pairs; ++q) {
      placed1[static_cast<std::size_t>(list1[static_cast<std::size_t>(q)])] = 1;
      placed2[static_cast<std::size_t>(list2[static_cast<std::size_t>(q)])] = 1;
    }
    row = put_pairs(t, row, list1, list2, pairs);
  }

  // What no species paired: as many modes in each state, since P(7..n3)
  // holds each mode of each state once.
  std::vector<int> rest1, rest2;
  for (int p = rigid + 1; p <= n3; ++p) {
    if (!placed1[static_cast<std::size_t>(pg[static_cast<std::size_t>(p - 1)])]) rest1.push_back(pg[static_cast<std::size_t>(p - 1)]);
    if (!placed2[static_cast<std::size_t>(pe[static_cast<std::size_t>(p - 1)])]) rest2.push_back(pe[static_cast<std::size_t>(p - 1)]);
  }
  if (!rest1.empty()) put_pairs(t, row, rest1, rest2, pair_block(t, rest1, rest2, sort_mode));
}

}  // namespace

void kvx_ord(int n3, lib::ConstArrayRef<double, 1> freq1, lib::ConstArrayRef<double, 1> freq2,
             lib::ConstArrayRef<double, 2> s1, lib::ConstArrayRef<std::string, 1> symm1,
             lib::ConstArrayRef<std::string, 1> symm2, lib::ArrayRef<int, 2> idx1, lib::ArrayRef<int, 2> idx2,
             int nrep, lib::ConstArrayRef<std::string, 1> nmrep, const PairingKeys& keys, int rigid_rows) {
  lib::require_size(idx1, n3, 2);
  lib::require_size(idx2, n3, 2);
  for (const lib::ArrayRef<int, 2>& idx : {idx1, idx2})
    for (int i = 1; i <= n3; ++i) {
      idx(idx.lbound(1) + i - 1, idx.lbound(2)) = i;
      idx(idx.lbound(1) + i - 1, idx.lbound(2) + 1) = i;
    }
  if (keys.sort_mode < 1 || keys.sort_mode > 3 || n3 < 1) return;

  lib::require_size(s1, n3, n3);
  const Tables t{n3, s1, idx1, idx2};
  if (keys.if_symm) {
    lib::require_size(freq1, n3);
    lib::require_size(freq2, n3);
    lib::require_size(symm1, n3);
    lib::require_size(symm2, n3);
    lib::require_size(nmrep, nrep);
    species_layout(t, freq1, freq2, symm1, symm2, nrep, nmrep, keys.sort_mode, rigid_rows);
  } else if (keys.n3all) {
    whole_layout(t, keys.sort_mode, rigid_rows);
  } else {
    split_layout(t, keys.sort_mode, rigid_rows);
  }
}

}  // namespace kvx
