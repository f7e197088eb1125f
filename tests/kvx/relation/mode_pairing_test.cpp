// The pairing of the two states' modes: the greedy one-to-one pairing of a
// matrix's rows and columns, the three layouts of the pairing tables, and
// the eigenpair ordering. Yardsticks: small matrices worked by hand, known
// permutations hidden in a matrix, and an optimal assignment (the Hungarian
// method, written here) on diagonally dominant matrices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "kvx/state/eigord.hpp"
#include "kvx/relation/kvx_ord.hpp"
#include "kvx/relation/large_elements.hpp"
#include "rt/array.hpp"
#include "rt/text.hpp"
#include "termination.hpp"

namespace mode_pairing_test {
namespace {

using Matrix = rt::Array<double, 2>;

Matrix from_rows(int rows, int cols, const std::vector<double>& v) {
  Matrix m("matrix", rows, cols);
  for (int j = 1; j <= rows; ++j)
    for (int k = 1; k <= cols; ++k) m(j, k) = v[static_cast<std::size_t>((j - 1) * cols + k - 1)];
  return m;
}

rt::Array<int, 1> ints(const std::vector<int>& v) {
  rt::Array<int, 1> a("labels", static_cast<rt::index_t>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<rt::index_t>(i) + 1) = v[i];
  return a;
}

std::vector<int> values(const rt::Array<int, 1>& a) {
  std::vector<int> v;
  for (rt::index_t i = 1; i <= a.extent(1); ++i) v.push_back(a(i));
  return v;
}

// --- The greedy pairing -----------------------------------------------------

struct GreedyCase {
  const char* what;
  int nj, nk;
  std::vector<double> matrix;  // row by row
  std::vector<int> rows_in, columns_in;
  int sort_mode;
  std::vector<int> rows_out, columns_out;
};

TEST(LargeElements, PairsTheLargestMagnitudesFirstAndListsThePairsAsAsked) {
  const std::vector<GreedyCase> cases = {
      {"one element, even 0, is one pair", 1, 1, {0.0}, {4}, {9}, 3, {4}, {9}},
      {"0.9 and 0.8 off the diagonal, by acceptance", 2, 2, {0.1, 0.9, 0.8, 0.1}, {1, 2}, {1, 2}, 3, {1, 2}, {2, 1}},
      {"the same by row", 2, 2, {0.1, 0.9, 0.8, 0.1}, {1, 2}, {1, 2}, 1, {1, 2}, {2, 1}},
      {"the same by column", 2, 2, {0.1, 0.9, 0.8, 0.1}, {1, 2}, {1, 2}, 2, {2, 1}, {1, 2}},
      {"-0.95 beats 0.9: only magnitudes count", 2, 2, {0.9, -0.95, 0.5, 0.1}, {1, 2}, {1, 2}, 3, {1, 2}, {2, 1}},
      // Three rows, two columns: two pairs; the third row label stays.
      {"more rows than columns", 3, 2, {0.2, 0.1, 0.3, 0.7, 0.9, 0.4}, {5, 6, 7}, {1, 2}, 3, {7, 6, 7}, {1, 2}},
      {"more columns than rows", 1, 3, {0.2, -0.6, 0.5}, {3}, {4, 5, 6}, 1, {3}, {5, 5, 6}},
      // Labels, not positions: rows 7, 8, 9 against columns 12, 10, 11.
      {"column labels ascending", 3, 3, {0.9, 0.1, 0.2, 0.1, 0.8, 0.0, 0.3, 0.1, 0.7}, {7, 8, 9}, {12, 10, 11}, 2,
       {8, 9, 7}, {10, 11, 12}},
      // Equal magnitudes in a small block are walked from the last element
      // backwards: (2,2) first, then (1,1).
      {"a matrix of zeros", 2, 2, {0.0, 0.0, 0.0, 0.0}, {1, 2}, {1, 2}, 3, {2, 1}, {2, 1}},
      // Greedy, not optimal: 0.9 is taken and the 0.8 pair lost, 1.0 in all
      // against 1.6 for the other pairing.
      {"no revision of an accepted pair", 2, 2, {0.9, 0.8, 0.8, 0.1}, {1, 2}, {1, 2}, 3, {1, 2}, {1, 2}},
  };
  for (const GreedyCase& c : cases) {
    rt::Array<int, 1> rows = ints(c.rows_in), columns = ints(c.columns_in);
    kvx::large_elements(c.nj, c.nk, rows, columns, from_rows(c.nj, c.nk, c.matrix), c.sort_mode);
    EXPECT_EQ(values(rows), c.rows_out) << c.what;
    EXPECT_EQ(values(columns), c.columns_out) << c.what;
  }
}

TEST(LargeElements, ASortModeOtherThanOneToThreeStopsWithAMessage) {
  for (int mode : {0, 4}) {
    rt::Array<int, 1> rows = ints({1, 2}), columns = ints({1, 2});
    const auto [out, status] = test_support::printed_and_status(
        [&] { kvx::large_elements(2, 2, rows, columns, from_rows(2, 2, {1, 0, 0, 1}), mode); });
    EXPECT_EQ(out, "  sort_mode should be 0, 1, 2, or 3\n  Stop\n");
    EXPECT_EQ(status, 1);
  }
}

// The assignment of largest total magnitude, by the Hungarian method on the
// costs -|a(j,k)|: for each row the column it gets.
std::vector<int> optimal_assignment(const Matrix& a) {
  const int n = static_cast<int>(a.extent(1));
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> u(n + 1, 0.0), v(n + 1, 0.0);
  std::vector<int> p(n + 1, 0), way(n + 1, 0);
  for (int i = 1; i <= n; ++i) {
    p[0] = i;
    int j0 = 0;
    std::vector<double> minv(n + 1, inf);
    std::vector<char> used(n + 1, 0);
    do {
      used[j0] = 1;
      const int i0 = p[j0];
      double delta = inf;
      int j1 = 0;
      for (int j = 1; j <= n; ++j) {
        if (used[j]) continue;
        const double cur = -std::fabs(a(i0, j)) - u[i0] - v[j];
        if (cur < minv[j]) minv[j] = cur, way[j] = j0;
        if (minv[j] < delta) delta = minv[j], j1 = j;
      }
      for (int j = 0; j <= n; ++j)
        if (used[j]) u[p[j]] += delta, v[j] -= delta;
        else minv[j] -= delta;
      j0 = j1;
    } while (p[j0] != 0);
    do {
      const int j1 = way[j0];
      p[j0] = p[j1];
      j0 = j1;
    } while (j0 != 0);
  }
  std::vector<int> column_of(n + 1, 0);
  for (int j = 1; j <= n; ++j) column_of[p[j]] = j;
  return column_of;
}

// An n x n matrix whose row j has its largest element, of magnitude 0.6 to
// 1 and either sign, in column perm[j - 1]; every other element is below
// 0.4 / n in magnitude, so each row and each column is dominated by it.
Matrix hidden_permutation(int n, const std::vector<int>& perm, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> small(-0.4 / n, 0.4 / n), large(0.6, 1.0);
  Matrix m("s", n, n);
  for (int j = 1; j <= n; ++j)
    for (int k = 1; k <= n; ++k) m(j, k) = small(gen);
  for (int j = 1; j <= n; ++j) m(j, perm[static_cast<std::size_t>(j - 1)]) = (j % 3 == 0 ? -1.0 : 1.0) * large(gen);
  return m;
}

std::vector<int> shuffled(int first, int last, unsigned seed) {
  std::vector<int> v(static_cast<std::size_t>(last - first + 1));
  std::iota(v.begin(), v.end(), first);
  std::mt19937 gen(seed);
  std::shuffle(v.begin(), v.end(), gen);
  return v;
}

TEST(LargeElements, OnADiagonallyDominantMatrixTheGreedyPairingIsAnOptimalAssignment) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    const int n = 9 + 7 * static_cast<int>(seed);
    const Matrix m = hidden_permutation(n, shuffled(1, n, seed), seed + 10);
    const std::vector<int> best = optimal_assignment(m);
    rt::Array<int, 1> rows("rows", n), columns("columns", n);
    for (int j = 1; j <= n; ++j) rows(j) = columns(j) = j;
    kvx::large_elements(n, n, rows, columns, m, 1);
    for (int j = 1; j <= n; ++j) {
      EXPECT_EQ(rows(j), j);
      EXPECT_EQ(columns(j), best[static_cast<std::size_t>(j)]) << "n " << n << ", row " << j;
    }
  }
}

// --- The pairing tables ---------------------------------------------------

// The inputs of kvx_ord for n3 modes: S(g,e), frequencies 1..n3 in both
// states, labels "A" and one species "A", tables filled with junk.
struct Pairing {
  int n3;
  Matrix s;
  rt::Array<double, 1> freq1, freq2;
  rt::Array<std::string, 1> symm1, symm2, names;
  rt::Array<int, 2> idx1, idx2;

  explicit Pairing(const Matrix& s_ge)
      : n3(static_cast<int>(s_ge.extent(1))),
        s(s_ge),
        freq1("freq1", n3),
        freq2("freq2", n3),
        symm1("symm1", n3),
        symm2("symm2", n3),
        names("nmrep", 8),
        idx1("idx1", n3, 2),
        idx2("idx2", n3, 2) {
    for (int i = 1; i <= n3; ++i) {
      freq1(i) = freq2(i) = 0.001 * i;
      symm1(i) = symm2(i) = "A     ";
    }
    names.fill("   ");
    names(1) = "A  ";
    idx1.fill(-7);
    idx2.fill(-7);
  }
  void run(int sort_mode, bool if_symm = false, bool n3all = false, int nrep = 1) {
    kvx::kvx_ord(n3, freq1, freq2, s, symm1, symm2, idx1, idx2, nrep, names, {sort_mode, if_symm, n3all});
  }
  // Rows first..last as (state-1 mode, state-2 mode).
  std::vector<std::pair<int, int>> rows(int first, int last) const {
    std::vector<std::pair<int, int>> r;
    for (int i = first; i <= last; ++i) r.emplace_back(idx1(i, 1), idx2(i, 1));
    return r;
  }
  void expect_permutations(const std::string& what) const {
    for (const rt::Array<int, 2>* idx : {&idx1, &idx2}) {
      std::vector<int> col;
      for (int i = 1; i <= n3; ++i) col.push_back((*idx)(i, 1));
      std::sort(col.begin(), col.end());
      std::vector<int> all(static_cast<std::size_t>(n3));
      std::iota(all.begin(), all.end(), 1);
      EXPECT_EQ(col, all) << what << ": each mode listed once";
      for (int i = 1; i <= n3; ++i) EXPECT_EQ((*idx)(i, 2), i) << what;
    }
  }
};

using Rows = std::vector<std::pair<int, int>>;

Rows identity_rows(int first, int last) {
  Rows r;
  for (int i = first; i <= last; ++i) r.emplace_back(i, i);
  return r;
}

TEST(KvxOrd, SortModeZeroOrOutOfRangeLeavesModeIWithModeI) {
  Pairing p(hidden_permutation(9, {2, 1, 3, 4, 5, 6, 9, 7, 8}, 5));
  for (int mode : {0, 4, -1})
    for (const bool symm : {false, true}) {
      p.idx1.fill(-7);
      p.idx2.fill(-7);
      p.run(mode, symm, true);
      EXPECT_EQ(p.rows(1, 9), identity_rows(1, 9)) << mode;
      p.expect_permutations("sort_mode " + std::to_string(mode));
    }
}

// n3 = 9: the unit matrix in modes 1 to 6; |S(7,8)| = 0.9, |S(8,7)| = 0.8,
// |S(9,9)| = 0.95, every other element 0.1 or less.
Matrix nine_modes() {
  Matrix s("s", 9, 9);
  for (int i = 1; i <= 6; ++i) s(i, i) = 1.0;
  for (int j = 7; j <= 9; ++j)
    for (int k = 7; k <= 9; ++k) s(j, k) = (j + k) % 2 == 0 ? 0.1 : -0.05;
  s(7, 8) = 0.9;
  s(8, 7) = -0.8;
  s(9, 9) = 0.95;
  return s;
}

TEST(KvxOrd, TheSplitLayoutPairsRowsOneToSixAndThenTheVibrationsBySortMode) {
  const std::vector<std::pair<int, Rows>> expected = {
      {1, {{7, 8}, {8, 7}, {9, 9}}},
      {2, {{8, 7}, {7, 8}, {9, 9}}},
      {3, {{9, 9}, {7, 8}, {8, 7}}},
  };
  for (const auto& [mode, rows] : expected) {
    Pairing p(nine_modes());
    p.run(mode);
    EXPECT_EQ(p.rows(1, 6), identity_rows(1, 6)) << mode;
    EXPECT_EQ(p.rows(7, 9), rows) << "sort_mode " << mode;
  }
  // Two identical states.
  for (int mode : {1, 2}) {
    Pairing p{nine_modes()};
    p.s.fill(0.0);
    for (int i = 1; i <= 9; ++i) p.s(i, i) = 1.0;
    p.run(mode);
    EXPECT_EQ(p.rows(1, 9), identity_rows(1, 9)) << mode;
  }
}

TEST(KvxOrd, AShuffleOfState2sModesIsFoundInTheSplitAndWholeLayouts) {
  const int n3 = 30;
  for (unsigned seed : {7u, 8u}) {
    // Split: 1..6 among themselves, 7..30 among themselves.
    std::vector<int> perm = shuffled(1, 6, seed), rest = shuffled(7, n3, seed + 1);
    perm.insert(perm.end(), rest.begin(), rest.end());
    Pairing split(hidden_permutation(n3, perm, seed));
    split.run(1);
    for (int i = 1; i <= n3; ++i) {
      EXPECT_EQ(split.idx1(i, 1), i);
      EXPECT_EQ(split.idx2(i, 1), perm[static_cast<std::size_t>(i - 1)]) << "row " << i;
    }
    split.run(2);
    for (int i = 7; i <= n3; ++i) {
      EXPECT_EQ(split.idx2(i, 1), i);
      EXPECT_EQ(perm[static_cast<std::size_t>(split.idx1(i, 1) - 1)], i) << "row " << i;
    }
    split.run(3);
    for (int i = 7; i <= n3; ++i) {
      const int g = split.idx1(i, 1);
      EXPECT_EQ(split.idx2(i, 1), perm[static_cast<std::size_t>(g - 1)]) << "row " << i;
      if (i > 7) {
        const double previous = std::fabs(split.s(split.idx1(i - 1, 1), split.idx2(i - 1, 1)));
        EXPECT_LE(std::fabs(split.s(g, split.idx2(i, 1))), previous) << "row " << i;
      }
    }
    split.expect_permutations("split, sort_mode 3");

    // Whole: any mode with any mode, rows 1 to 6 included. The pairs are
    // found whatever they hold; the rows list those of two rigid modes
    // (1 to 6) first, then those of one, then the rest, each in state 1's
    // order (sort_mode 1), so that a rigid row holds a rigid mode wherever
    // one is left to hold.
    const std::vector<int> any = shuffled(1, n3, seed + 2);
    Pairing whole(hidden_permutation(n3, any, seed));
    whole.run(1, false, true);
    std::vector<int> rows;
    for (int rigid = 2; rigid >= 0; --rigid)
      for (int g = 1; g <= n3; ++g)
        if ((g <= 6) + (any[static_cast<std::size_t>(g - 1)] <= 6) == rigid) rows.push_back(g);
    for (int i = 1; i <= n3; ++i) {
      const int g = rows[static_cast<std::size_t>(i - 1)];
      EXPECT_EQ(whole.idx1(i, 1), g) << "row " << i;
      EXPECT_EQ(whole.idx2(i, 1), any[static_cast<std::size_t>(g - 1)]) << "row " << i;
    }
  }
}

// The rigid rows hold the rigid modes whatever order a layout lists its
// pairs in: the whole layout by falling overlap (sort_mode 3), where the
// rigid modes overlap less than the vibrations (0.8 against 0.95), and the
// species layout, whose order by mean frequency would put the pair of a
// straight state's bend (mode 6 at 600 cm-1, on a rigid row beside the bent
// state's rotation) after a soft vibration (modes 7 at 100 and 150 cm-1).
TEST(KvxOrd, TheRigidRowsHoldTheRigidModesInTheWholeAndSpeciesLayouts) {
  Matrix s("s", 9, 9);
  for (int i = 1; i <= 6; ++i) s(i, i) = 0.8;
  for (int i = 7; i <= 9; ++i) s(i, i) = 0.95;
  Pairing whole(s);
  whole.run(3, false, true);
  for (int i = 1; i <= 9; ++i) {
    EXPECT_EQ(whole.idx1(i, 1) <= 6, i <= 6) << "whole, row " << i;
    EXPECT_EQ(whole.idx2(i, 1), whole.idx1(i, 1)) << "whole, row " << i;
  }
  whole.expect_permutations("whole, sort_mode 3");

  Pairing species(s);
  for (int i = 1; i <= 6; ++i) species.freq1(i) = species.freq2(i) = 0.0;
  species.freq1(6) = 600.0 / 219474.6307;
  species.freq1(7) = 100.0 / 219474.6307;
  species.freq2(7) = 150.0 / 219474.6307;
  for (int i = 8; i <= 9; ++i) species.freq1(i) = species.freq2(i) = (700.0 + i) / 219474.6307;
  species.run(1, true);
  EXPECT_EQ(species.rows(1, 9), identity_rows(1, 9));
}

TEST(KvxOrd, ARowAmongTheFirstSixWithNothingLeftToTakeGetsAFreeMode) {
  // Row 1 takes mode 2; row 2's only non-zero element is mode 2 again. Mode 2
  // must not stand in two rows: row 2 takes the first free mode, 1.
  Matrix s("s", 9, 9);
  s(1, 2) = 1.0;
  s(2, 2) = 0.7;
  for (int i = 3; i <= 9; ++i) s(i, i) = 1.0;
  Pairing p(s);
  p.run(1);
  EXPECT_EQ(p.rows(1, 3), (Rows{{1, 2}, {2, 1}, {3, 3}}));
  p.expect_permutations("a row of zeros among 1 to 6");
}

// Twelve modes, S(g,e) close to the unit matrix, frequencies rising: the
// global pairing and its order by frequency are the identity. Species names
// A1 and B1; labels of modes 7..12:
//   state 1: A1 A1 B1 A1 B1 B1   (A1: 7, 8, 10; B1: 9, 11, 12)
//   state 2: A1 B1 B1 A1 B1 B1   (A1: 7, 10;    B1: 8, 9, 11, 12)
// as when the two states were analysed in different point groups.
Pairing two_species() {
  Matrix s("s", 12, 12);
  for (int j = 1; j <= 12; ++j)
    for (int k = 1; k <= 12; ++k) s(j, k) = j == k ? 0.9 + 0.005 * j : 0.01 * ((j * k) % 5) - 0.02;
  Pairing p(s);
  const char* l1[6] = {"A1", "A1", "B1", "A1", "B1", "B1"};
  const char* l2[6] = {"A1", "B1", "B1", "A1", "B1", "B1"};
  for (int i = 7; i <= 12; ++i) {
    p.symm1(i) = rt::fit(l1[i - 7], 6);
    p.symm2(i) = rt::fit(l2[i - 7], 6);
  }
  p.names(1) = "A1 ";
  p.names(2) = "B1 ";
  return p;
}

TEST(KvxOrd, TheSpeciesLayoutPairsWithinSpeciesAndNeverMispairsWhenTheListsDiffer) {
  Pairing p = two_species();
  p.run(1, true, false, 2);
  // A1 pairs 7-7 and 10-10 (state 1's 8 has no A1 partner), B1 pairs 9, 11
  // and 12 (state 2's 8 has no B1 partner); the two left over go last.
  EXPECT_EQ(p.rows(1, 6), identity_rows(1, 6));
  EXPECT_EQ(p.rows(7, 12), (Rows{{7, 7}, {10, 10}, {9, 9}, {11, 11}, {12, 12}, {8, 8}}));
  p.expect_permutations("species of different sizes");

  // n3all has no effect on the species layout.
  Pairing q = two_species();
  q.run(1, true, true, 2);
  EXPECT_EQ(q.rows(1, 12), p.rows(1, 12));

  // A species in one state only pairs nothing; its modes are paired last.
  Pairing r = two_species();
  for (int i = 7; i <= 12; ++i) r.symm2(i) = "B2    ";
  r.run(1, true, false, 2);
  EXPECT_EQ(r.rows(7, 12), identity_rows(7, 12));
  r.expect_permutations("a species in one state only");
}

TEST(KvxOrd, TheSpeciesLayoutWithoutSpeciesLabelsStillListsEveryModeOnce) {
  // Labels that name no species (the point-group analysis did not run): the
  // modes go in the pairs of the global pairing, in order of frequency.
  Pairing p(hidden_permutation(12, {1, 2, 3, 4, 5, 6, 8, 7, 9, 11, 10, 12}, 3));
  p.names(1) = "Ag ";
  for (int mode : {1, 2, 3}) {
    p.run(mode, true);
    p.expect_permutations("no species, sort_mode " + std::to_string(mode));
    for (int i = 1; i <= 12; ++i) {
      const int g = p.idx1(i, 1);
      const int partner[12] = {1, 2, 3, 4, 5, 6, 8, 7, 9, 11, 10, 12};
      EXPECT_EQ(p.idx2(i, 1), partner[g - 1]) << "row " << i;
    }
  }
}

// --- Eigenpair ordering -----------------------------------------------------

TEST(Eigord, SortsByEigenvalueCarryingTagsAndColumnsAlong) {
  struct Case {
    std::vector<double> eval;
    std::vector<int> tags;
    std::vector<double> sorted;
    std::vector<int> sorted_tags;
  };
  const std::vector<Case> cases = {
      {{3, 1, 2}, {30, 10, 20}, {1, 2, 3}, {10, 20, 30}},
      {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
      // Not stable: the two equal values change places.
      {{1, 1, 0}, {1, 2, 3}, {0, 1, 1}, {3, 2, 1}},
  };
  for (const Case& c : cases) {
    const int nb = static_cast<int>(c.eval.size());
    Matrix vec("c", 2, nb);
    rt::Array<double, 1> eval("eval", nb);
    rt::Array<int, 1> tags = ints(c.tags);
    for (int i = 1; i <= nb; ++i) {
      eval(i) = c.eval[static_cast<std::size_t>(i - 1)];
      vec(1, i) = tags(i);
      vec(2, i) = -tags(i);
    }
    kvx::eigord(2, nb, vec, tags, eval);
    for (int i = 1; i <= nb; ++i) {
      EXPECT_EQ(eval(i), c.sorted[static_cast<std::size_t>(i - 1)]);
      EXPECT_EQ(tags(i), c.sorted_tags[static_cast<std::size_t>(i - 1)]);
      EXPECT_EQ(vec(1, i), tags(i)) << "the column moved with its pair";
      EXPECT_EQ(vec(2, i), -tags(i));
    }
  }
  // No pairs: nothing happens.
  Matrix none("c", 2, 1);
  rt::Array<double, 1> eval("eval", 1);
  rt::Array<int, 1> tags("tags", 1);
  kvx::eigord(2, 0, none, tags, eval);
}

}  // namespace
}  // namespace mode_pairing_test
