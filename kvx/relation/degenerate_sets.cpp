#include "kvx/relation/degenerate_sets.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <utility>

#include "geometry/constants.hpp"
#include "kvx/state/normal_modes.hpp"
#include "math/diag_symm.hpp"
#include "rt/text.hpp"

namespace file_class {

namespace {

// The overlap of mode g of st with mode e of other, as the Duschinsky matrix
// holds it.
double overlap(const states& st, int g, const states& other, int e) {
  const int n3 = st.n3;
  const double* a = &st.cm(1, g);
  const double* b = &other.cm(1, e);
  double sum = 0.0;
  for (int k = 0; k < n3; ++k) sum += a[k] * b[k];
  return sum;
}

// The k vibrations (modes first..n3) of other that lie most in the span of
// the set's modes of st, in ascending mode order; of equal weights the
// lower mode.
std::vector<int> most_overlapping(const states& st, const std::vector<int>& set, const states& other, int first) {
  std::vector<int> modes;
  std::vector<double> weight(static_cast<std::size_t>(other.n3) + 1, 0.0);
  for (int e = first; e <= other.n3; ++e) {
    modes.push_back(e);
    for (const int g : set) {
      const double s = overlap(st, g, other, e);
      weight[static_cast<std::size_t>(e)] += s * s;
    }
  }
  const std::size_t k = std::min(set.size(), modes.size());
  std::stable_sort(modes.begin(), modes.end(), [&weight](int a, int b) {
    return weight[static_cast<std::size_t>(a)] > weight[static_cast<std::size_t>(b)];
  });
  modes.resize(k);
  std::sort(modes.begin(), modes.end());
  return modes;
}

// Exchanges modes a and b of st: their columns of cm, their labels and
// their numbers in ir_idx; the frequencies stay with the rows.
void exchange_modes(states& st, int a, int b) {
  std::vector<int> order(static_cast<std::size_t>(st.n3));
  std::iota(order.begin(), order.end(), 1);
  std::swap(order[static_cast<std::size_t>(a - 1)], order[static_cast<std::size_t>(b - 1)]);
  reorder_modes(st, order, false);
  std::swap(st.freq(a), st.freq(b));
}

bool same_species(const states& st, int a, int b) {
  return !st.irrep.allocated() || rt::trim(st.irrep(a)) == rt::trim(st.irrep(b));
}

// The turn of the set's members (modes set[i] of st) that makes their
// overlaps m(i, j) with the partner modes the most diagonal, by Jacobi
// turns of two members at a time: turning members a and b by t changes
// m(a, a)^2 + m(b, b)^2 to c + r cos(2t - phi), greatest at 2t = phi.
bool turn_towards(states& st, const std::vector<int>& set, const states& other, const std::vector<int>& partners) {
  const std::size_t k = std::min(set.size(), partners.size());
  if (k < 2) return false;
  std::vector<std::vector<double>> m(k, std::vector<double>(k));
  for (std::size_t i = 0; i < k; ++i)
    for (std::size_t j = 0; j < k; ++j) m[i][j] = overlap(st, set[i], other, partners[j]);
  constexpr int most_sweeps = 30;
  bool turned = false;
  for (int sweep = 0; sweep < most_sweeps; ++sweep) {
    bool changed = false;
    for (std::size_t a = 0; a < k; ++a)
      for (std::size_t b = a + 1; b < k; ++b) {
        const double x = m[a][a], y = m[b][a], z = m[b][b], w = m[a][b];
        const double cos_part = 0.5 * (x * x + z * z - y * y - w * w);
        const double sin_part = x * y - z * w;
        if (!same_species(st, set[a], set[b])) {
          // Only an exchange keeps each member within its species.
          if (!(-cos_part > undecided_overlap)) continue;
          exchange_modes(st, set[a], set[b]);
          std::swap(m[a], m[b]);
          changed = turned = true;
          continue;
        }
        if (!(std::hypot(cos_part, sin_part) > undecided_overlap)) continue;
        const double t = 0.5 * std::atan2(sin_part, cos_part);
        const double c = std::cos(t), s = std::sin(t);
        if (!(std::fabs(t) > smallest_set_turn)) continue;
        for (int r = 1; r <= st.n3; ++r) {
          const double pa = st.cm(r, set[a]), pb = st.cm(r, set[b]);
          st.cm(r, set[a]) = c * pa + s * pb;
          st.cm(r, set[b]) = -s * pa + c * pb;
        }
        for (std::size_t j = 0; j < k; ++j) {
          const double pa = m[a][j], pb = m[b][j];
          m[a][j] = c * pa + s * pb;
          m[b][j] = -s * pa + c * pb;
        }
        changed = turned = true;
      }
    if (!changed) break;
  }
  if (!turned) return false;
  for (const int g : set) lib::sort_vec_large(st.n3, 1, &st.cm(1, g), st.n3);
  return true;
}

// The set's members as they stand, before a turn: a set whose members'
// frequencies are all one keeps every quantity under any turn and needs
// no record.
TurnedSet members_of(const states& st, const std::vector<int>& set) {
  TurnedSet members;
  members.modes = set;
  for (const int g : set) {
    members.freqs.push_back(st.freq(g));
    members.vectors.emplace_back(&st.cm(1, g), &st.cm(1, g) + st.n3);
  }
  return members;
}

bool split(const TurnedSet& members) {
  return std::any_of(members.freqs.begin(), members.freqs.end(),
                     [&members](double f) { return f != members.freqs.front(); });
}

}  // namespace

void sort_vibrations(states& st, int first) {
  const int n3 = st.n3;
  if (first < 1 || n3 <= first) return;
  std::vector<int> order(static_cast<std::size_t>(n3));
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin() + (first - 1), order.end(), [&st](int a, int b) { return st.freq(a) < st.freq(b); });
  for (int p = 1; p <= n3; ++p)
    if (order[static_cast<std::size_t>(p - 1)] != p) {
      reorder_modes(st, order, false);
      return;
    }
}

std::vector<std::vector<int>> degenerate_sets(const states& st, int first) {
  std::vector<std::vector<int>> sets;
  std::vector<int> run;
  for (int m = std::max(first, 1); m <= st.n3; ++m) {
    if (!run.empty() &&
        !(std::fabs(st.freq(m) - st.freq(run.back())) * constants::hartree_to_wavenumber < degenerate_wavenumber)) {
      if (run.size() > 1) sets.push_back(run);
      run.clear();
    }
    run.push_back(m);
  }
  if (run.size() > 1) sets.push_back(run);
  return sets;
}

void orient_degenerate_sets(rt::Array<states, 1>& this_) {
  const int first = first_vibration(this_(1), this_(2));
  for (int p = 1; p <= 2; ++p) sort_vibrations(this_(p), first);
  const int sort_mode = this_(1).pairing.sort_mode;
  const bool by_overlap = sort_mode >= 1 && sort_mode <= 3;
  for (int p = 1; p <= 2; ++p) {
    states& st = this_(p);
    const states& other = this_(3 - p);
    st.turned_sets.clear();
    for (const std::vector<int>& set : degenerate_sets(st, first)) {
      TurnedSet members = members_of(st, set);
      if (turn_towards(st, set, other, by_overlap ? most_overlapping(st, set, other, first) : set) &&
          split(members))
        st.turned_sets.push_back(std::move(members));
    }
  }
}

rt::Array<double, 1> set_frequencies(const states& st, const rt::Array<double, 1>& d) {
  rt::Array<double, 1> f("frequencies of the displacement", st.n3);
  for (int i = 1; i <= st.n3; ++i) f(i) = st.freq(i);
  for (const TurnedSet& set : st.turned_sets) {
    const std::size_t k = set.modes.size();
    double energy = 0.0;
    double length = 0.0;
    for (const int a : set.modes) length += d(a) * d(a);
    if (!(length > 0.0)) continue;
    // The displacement along each member as the eigensolver gave it: the
    // rows' modes are an orthonormal basis of the members' span.
    for (std::size_t i = 0; i < k; ++i) {
      double along = 0.0;
      for (const int a : set.modes) {
        double overlap = 0.0;
        const double* row = &st.cm(1, a);
        for (int r = 0; r < st.n3; ++r) overlap += row[r] * set.vectors[i][static_cast<std::size_t>(r)];
        along += overlap * d(a);
      }
      energy += set.freqs[i] * std::fabs(set.freqs[i]) * along * along;
    }
    const double square = energy / length;
    const double shared = std::copysign(std::sqrt(std::fabs(square)), square);
    for (const int a : set.modes) f(a) = shared;
  }
  return f;
}

}  // namespace file_class
