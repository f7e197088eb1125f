/*
 * Turns product-state numbers into quantum numbers, transition energies, Franck-Condon factors and
 * intensities, and sums the positive intensities. The evaluator splits a zero-based state number
 * into a remainder, which picks a precomputed row of the leading modes, and a quotient, whose
 * digits give the trailing modes' levels. A range is then worked off in runs that share one
 * quotient: copy the prefix rows, apply the trailing levels, convert to transition energies and
 * intensities. The trailing levels and the quantum-number table change during evaluation, so one
 * evaluator cannot serve two calls at once.
 */
#include "corvane/transitions.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "corvane/constants.hpp"
#include "corvane/powers.hpp"
#include "corvane/run_checks.hpp"

namespace corvane {

namespace {

// The prefix tables cover the leading modes up to this many combinations of
// their levels: a run of consecutive states shares the trailing modes'
// levels, and its energies stay in the first-level cache.
constexpr std::int64_t prefix_limit = 2048;

}  // namespace

// Peels off digits from the most significant mode down, since jpoints(i - 1, k) is the number of
// states spanned by one step of mode i. With 3 and 2 kept levels the places are 1 and 3, so a = 6
// gives r = 5, then 5 / 3 = 1 for mode 2 and 2 / 1 = 2 for mode 1. The places of type k must be
// nonzero.
void get_vj(std::int64_t a, std::span<int> uj, int k, int cal_nmode, const rt::Array<std::int64_t, 2>& jpoints) {
  for (int i = 0; i < cal_nmode; ++i) uj[static_cast<std::size_t>(i)] = 0;
  std::int64_t r = a - 1;
  for (int i = cal_nmode; i >= 1; --i) {
    const std::int64_t place = jpoints(i - 1, k);
    uj[static_cast<std::size_t>(i - 1)] = static_cast<int>(r / place);
    r -= uj[static_cast<std::size_t>(i - 1)] * place;
  }
}

double broad_ic(double dx, double fwhm) {
  const double gamma = fwhm / 2.0;
  // At exactly 100 half widths the weight is still computed, and is 1/10001 of the peak value 1 /
  // (pi * gamma).
  if (std::fabs(dx) > 100.0 * gamma) return 0.0;
  return gamma / (gamma * gamma + dx * dx) / pi;
}

TransitionEvaluator::TransitionEvaluator(const InputFile& keys, const VibData& vib, int cal_nmode, const FcData& fc,
                                         int k)
    : k_(k), n_(cal_nmode) {
  npoints_ = fc.npoints(k);
  levels_ = static_cast<int>(fc.vj.extent(1));
  nj_.resize(static_cast<std::size_t>(n_));
  level_ene_.assign(static_cast<std::size_t>(n_) * levels_, 0.0);
  level_fc2_.assign(level_ene_.size(), 0.0);
  level_vj_.assign(level_ene_.size(), 0);
  // The kept-level counts, from the place values (the counts themselves stay
  // on rank 0). A type that is not treated leaves its place values unset and
  // has no states to evaluate.
  for (int i = 1; i <= n_; ++i) {
    const std::int64_t below = fc.jpoints(i - 1, k);
    // Place values 1, 3, 6 give 3 / 1 = 3 and 6 / 3 = 2 kept levels. A single mode without levels
    // leaves the type without states.
    const int nj = below > 0 ? static_cast<int>(fc.jpoints(i, k) / below) : 0;
    nj_[static_cast<std::size_t>(i - 1)] = nj;
    if (nj == 0) npoints_ = 0;
  }
  for (int i = 1; i <= n_; ++i) {
    for (int j = 0; j < nj_[static_cast<std::size_t>(i - 1)]; ++j) {
      // levels_ is the stride for every mode, even one that keeps fewer levels, so readers must
      // stop at nj_ and not run on into the unused zeros.
      const std::size_t at = static_cast<std::size_t>(i - 1) * levels_ + j;
      level_ene_[at] = fc.cal_ene(j, i, k);
      level_fc2_[at] = fc.cal_fc2(j, i, k);
      level_vj_[at] = fc.vj(j, i, k);
    }
  }

  e00_ = vib.e00;
  edisp_ = keys.spectra0 ? vib.zeroeg : vib.e00;
  e00_ic_ = vib.e00_ic;
  coeff_emi_ = keys.coeff_emi;
  coeff_abs_ = keys.coeff_abs;
  fwhm_ = keys.fwhm;
  isc_ = keys.if_cal_isc;

  // No real digit equals -1, so the first set_tail_level of each trailing mode cannot be skipped
  // as unchanged.
  tail_digit_.assign(static_cast<std::size_t>(n_), -1);  // no level set yet
  tail_ene_.assign(static_cast<std::size_t>(n_), 0.0);
  tail_fc2_.assign(static_cast<std::size_t>(n_), 1.0);
  // The prefix tables stay empty for such a type, so evaluate may only be called on it with a
  // count of 0.
  if (npoints_ <= 0) return;
  // Internal conversion writes no energies; its values are vibrational
  // energies, not transition energies.
  double lowest = 0.0, highest = 0.0;
  // This goes through finish_run, so the level tables, isc_ and the energy constants must already
  // be set here.
  energy_range(lowest, highest);
  // The check is needed unless the whole range lies on one side of 0. The negated form also keeps
  // it on when both bounds are NaN.
  energy_may_be_zero_ = k_ != 3 && !(lowest >= smallest_energy || highest <= -smallest_energy);

  // The leading modes whose combinations fit the prefix tables.
  prefix_count_ = 1;
  m_ = 0;
  // Four modes of 10 levels give 10, 100, 1000 and stop before 10000, so m_ = 3 and a run has up
  // to 1000 states. If even the first mode exceeds the limit, m_ stays 0 and each run is one
  // state.
  while (m_ < n_ && prefix_count_ * nj_[static_cast<std::size_t>(m_)] <= prefix_limit)
    prefix_count_ *= nj_[static_cast<std::size_t>(m_++)];
  prefix_ene_.assign(static_cast<std::size_t>(prefix_count_), 0.0);
  prefix_fc2_.assign(static_cast<std::size_t>(prefix_count_), 1.0);
  // Only the leading modes' columns are filled below; set_tail_level writes the trailing ones
  // before a row is copied out.
  rows_vj_.assign(static_cast<std::size_t>(prefix_count_) * n_, 0);
  std::vector<int> digit(static_cast<std::size_t>(m_), 0);
  for (std::int64_t r = 0; r < prefix_count_; ++r) {
    double e = 0.0, f = 1.0;
    for (int i = 0; i < m_; ++i) {
      const std::size_t at = static_cast<std::size_t>(i) * levels_ + digit[static_cast<std::size_t>(i)];
      e += level_ene_[at];
      f *= level_fc2_[at];
      rows_vj_[static_cast<std::size_t>(r) * n_ + i] = level_vj_[at];
    }
    prefix_ene_[static_cast<std::size_t>(r)] = e;
    prefix_fc2_[static_cast<std::size_t>(r)] = f;
    // Mode 1 turns fastest, so row r belongs to the states whose zero-based number leaves
    // remainder r. With 3 and 2 levels, digits (2, 0) step to (0, 1).
    for (int i = 0; i < m_ && ++digit[static_cast<std::size_t>(i)] == nj_[static_cast<std::size_t>(i)]; ++i)
      digit[static_cast<std::size_t>(i)] = 0;
  }
}

// The leading modes are already divided out of q, so its lowest digit belongs to mode m_. With
// trailing counts 4 and 5, q = 6 gives levels 2 and 1.
void TransitionEvaluator::set_tail(std::int64_t q) {
  for (int i = m_; i < n_; ++i) {
    const int nj = nj_[static_cast<std::size_t>(i)];
    set_tail_level(i, static_cast<int>(q % nj));
    q /= nj;
  }
}

void TransitionEvaluator::set_tail_level(int i, int d) {
  // A change rewrites a column in all prefix_count_ rows, so an unchanged level is worth skipping.
  if (tail_digit_[static_cast<std::size_t>(i)] == d) return;
  tail_digit_[static_cast<std::size_t>(i)] = d;
  const std::size_t at = static_cast<std::size_t>(i) * levels_ + d;
  tail_ene_[static_cast<std::size_t>(i)] = level_ene_[at];
  tail_fc2_[static_cast<std::size_t>(i)] = level_fc2_[at];
  // Every row of the quantum-number table shows the mode's new level.
  const int q = level_vj_[at];
  int* row = rows_vj_.data() + i;
  for (std::int64_t r = 0; r < prefix_count_; ++r, row += n_) *row = q;
}

// Takes vibrational energies in ene and overwrites them with transition energies for types 1 and
// 2, so it must run once per run of states, after all trailing energies are added.
void TransitionEvaluator::finish_run(std::int64_t count, double* ene, const double* fc2, double* spec) const {
  if (isc_) {
    // Intersystem crossing: the bare Franck-Condon factors, energies from
    // e00 (or the zero-point difference).
    if (k_ == 1)
      for (std::int64_t s = 0; s < count; ++s) ene[s] = edisp_ - ene[s];
    else if (k_ == 2)
      for (std::int64_t s = 0; s < count; ++s) ene[s] = ene[s] + edisp_;
    // Internal conversion ignores the isc_ setting and goes on to its Lorentzian below.
    if (k_ != 3) {
      for (std::int64_t s = 0; s < count; ++s) spec[s] = fc2[s];
      return;
    }
  }
  switch (k_) {
    case 1:
      for (std::int64_t s = 0; s < count; ++s) {
        ene[s] = e00_ - ene[s];
        // The magnitude keeps the cube from turning negative when the vibrational energy exceeds
        // e00_: an energy of -2 contributes 8, not -8.
        const double a = std::fabs(ene[s]);
        spec[s] = fc2[s] * (ipow(a, 3) * coeff_emi_);
      }
      break;
    case 2:
      for (std::int64_t s = 0; s < count; ++s) {
        ene[s] = e00_ + ene[s];
        spec[s] = fc2[s] * (std::fabs(ene[s]) * coeff_abs_);
      }
      break;
    default:
      // ene keeps the vibrational energy here; the weight peaks where it equals e00_ic_.
      for (std::int64_t s = 0; s < count; ++s) spec[s] = fc2[s] * broad_ic(e00_ic_ - ene[s], fwhm_);
      break;
  }
}

// Only the first run can start inside the prefix table. With 1000 prefix rows, first = 2999 and
// count = 5 give r = 998 and q = 2: a run of 2 states, then one of 3 from row 0 with the next
// trailing levels.
double TransitionEvaluator::evaluate(std::int64_t first, std::int64_t count, int* vj, double* ene, double* fc2,
                                     double* spec) {
  double rate = 0.0;
  if (count <= 0) return rate;
  const std::int64_t a0 = first - 1;
  std::int64_t r = a0 % prefix_count_;
  std::int64_t q = a0 / prefix_count_;
  set_tail(q);
  std::int64_t pos = 0;
  while (pos < count) {
    const std::int64_t run = std::min(prefix_count_ - r, count - pos);
    double* e = ene + pos;
    double* f = fc2 + pos;
    std::copy_n(prefix_ene_.data() + r, run, e);
    std::copy_n(prefix_fc2_.data() + r, run, f);
    // The trailing modes in mode order, each over the whole run. Adding an
    // energy of exactly 0 and multiplying by a factor of exactly 1 change
    // nothing (the sums are never -0), so those steps are left out.
    for (int i = m_; i < n_; ++i) {
      const double te = tail_ene_[static_cast<std::size_t>(i)];
      const double tf = tail_fc2_[static_cast<std::size_t>(i)];
      if (te != 0.0)
        for (std::int64_t s = 0; s < run; ++s) e[s] += te;
      if (tf != 1.0)
        for (std::int64_t s = 0; s < run; ++s) f[s] *= tf;
    }
    // The quantum numbers of the run are consecutive rows of the table.
    if (n_ > 0) std::memcpy(vj + pos * n_, rows_vj_.data() + r * n_, static_cast<std::size_t>(run * n_) * sizeof(int));
    finish_run(run, e, f, spec + pos);
    if (energy_may_be_zero_) check_energies(first + pos, run, vj + pos * n_, e);
    for (std::int64_t s = 0; s < run; ++s) {
      const double x = spec[pos + s];
      // The comparison is false for NaN too, so such an intensity stays in spec but does not enter
      // the sum.
      if (x > 0.0) rate += x;
    }
    pos += run;
    r = 0;
    // The next run: the trailing modes' levels step on like an odometer.
    if (pos < count) {
      for (int i = m_; i < n_; ++i) {
        const int d = tail_digit_[static_cast<std::size_t>(i)] + 1;
        const bool carry = d == nj_[static_cast<std::size_t>(i)];
        set_tail_level(i, carry ? 0 : d);
        if (!carry) break;
      }
    }
  }
  return rate;
}

// Modes combine freely, so taking each mode's lowest or highest level on its own gives real
// states. Entry 0 belongs to the lowest vibrational energy, which for emission is the highest
// transition energy. Each mode needs at least one level.
void TransitionEvaluator::extreme_states(double fc2, double ene[2], double spec[2]) const {
  double emin = 0.0, emax = 0.0;
  for (int i = 0; i < n_; ++i) {
    const double* e = level_ene_.data() + static_cast<std::size_t>(i) * levels_;
    const int nj = nj_[static_cast<std::size_t>(i)];
    emin += *std::min_element(e, e + nj);
    emax += *std::max_element(e, e + nj);
  }
  ene[0] = emin;
  ene[1] = emax;
  const double f[2] = {fc2, fc2};
  finish_run(2, ene, f, spec);
}

bool TransitionEvaluator::energy_range(double& lowest, double& highest) const {
  if (npoints_ <= 0) return false;
  // The transition energy falls with E for emission and rises for the others.
  double ene[2], spec[2];
  extreme_states(1.0, ene, spec);
  lowest = std::min(ene[0], ene[1]);
  highest = std::max(ene[0], ene[1]);
  return true;
}

void TransitionEvaluator::check_energies(std::int64_t first, std::int64_t count, const int* vj,
                                         const double* ene) const {
  bool zero = false;
  // The whole run is scanned without an early exit, as a hit is rare; only then does the loop
  // below look for the first one, which needs no bound because a hit is known to exist.
  for (std::int64_t s = 0; s < count; ++s) zero |= std::fabs(ene[s]) < smallest_energy;
  if (!zero) return;
  std::int64_t s = 0;
  while (!(std::fabs(ene[s]) < smallest_energy)) ++s;
  std::string v;
  for (int i = 0; i < n_; ++i) {
    v += ' ';
    v += std::to_string(vj[s * n_ + i]);
  }
  const char* name = k_ == 1 ? "emission" : k_ == 2 ? "absorption" : "internal conversion";
  stop_on_data({"  ERROR : " + std::string(name) + " product state " + std::to_string(first + s) +
                    " (quantum numbers of the selected modes:" + v + ") has the transition energy 0 (" +
                    number_text(ene[s]) + " hartree),",
                "  so its wavelength would be infinite. Its vibrational energy equals e00 exactly: change ead a",
                "  little, or leave the state out with maxvib or the Franck-Condon thresholds."});
}

bool TransitionEvaluator::largest_values(double& fc2, double& intensity) const {
  if (npoints_ <= 0) return false;
  fc2 = 1.0;
  for (int i = 0; i < n_; ++i) {
    const double* f = level_fc2_.data() + static_cast<std::size_t>(i) * levels_;
    fc2 *= *std::max_element(f, f + nj_[static_cast<std::size_t>(i)]);
  }
  // The intensity grows with the magnitude of the transition energy, which
  // is largest at one end of the range.
  double ene[2], spec[2];
  extreme_states(fc2, ene, spec);
  // std::max(1, NaN) would return 1 and hide the NaN, while the sum passes it on to the caller.
  intensity = std::isnan(spec[0]) || std::isnan(spec[1]) ? spec[0] + spec[1] : std::max(spec[0], spec[1]);
  return true;
}

// Counts modes rather than searching states, since one state can take an excited level in each of
// them. Kept levels {0, 1}, {0} and {0, 2} give 2.
int TransitionEvaluator::largest_excited() const {
  if (npoints_ <= 0) return 0;
  int count = 0;
  for (int i = 0; i < n_; ++i) {
    const int* v = level_vj_.data() + static_cast<std::size_t>(i) * levels_;
    if (std::any_of(v, v + nj_[static_cast<std::size_t>(i)], [](int q) { return q > 0; })) ++count;
  }
  return count;
}

int TransitionEvaluator::largest_quantum() const {
  if (npoints_ <= 0) return 0;
  int largest = 0;
  for (int i = 0; i < n_; ++i) {
    const int* v = level_vj_.data() + static_cast<std::size_t>(i) * levels_;
    largest = std::max(largest, *std::max_element(v, v + nj_[static_cast<std::size_t>(i)]));
  }
  return largest;
}

// Chunk borders follow the number of states, not the calls. Two calls of 6000 states split the
// second into 4000, which close the first chunk, and 2000, which open the next.
void RateSum::add(std::int64_t count, const double* spec) {
  while (count > 0) {
    const std::int64_t run = std::min(count, chunk - in_chunk_);
    double sum = chunk_sum_;
    for (std::int64_t s = 0; s < run; ++s) {
      const double x = spec[s];
      if (x > 0.0) sum += x;
    }
    chunk_sum_ = sum;
    // States whose intensity is skipped still count, otherwise the chunk borders would depend on
    // the values.
    in_chunk_ += run;
    spec += run;
    count -= run;
    if (in_chunk_ == chunk) {
      rate_ += chunk_sum_;
      chunk_sum_ = 0.0;
      in_chunk_ = 0;
    }
  }
}

void get_trans(int myid, int k, Run& run) {
  TranData& t = run.tran;
  const std::int64_t count = run.node.cal_num(myid);
  // Set before the early return so that a rank without states reports a rate of 0 and not that of
  // an earlier call.
  t.nod_rate = 0.0;
  if (count <= 0) return;
  TransitionEvaluator evaluator(run.keys, run.vib, run.cal.cal_nmode, run.fc, k);
  t.nod_rate = evaluator.evaluate(run.node.str_num(myid), count, t.nod_tran_vj.data(), t.nod_tran_ene.data(),
                                  t.nod_tran_fc2.data(), t.nod_tran_spec.data());
}

// Packs each column's excited modes to the front: quantum numbers (0, 2, 0, 1) give values 2, 1
// with modes 2, 4. Both output arrays need as many rows as the most excited transition has excited
// modes.
void get_new_tran(int cal_nmode, std::int64_t npoints, const int* tran_vj, int largest_n, rt::Array<int, 2>& nex_tran_vj,
                  rt::Array<int, 2>& mod_tran_vj) {
  (void)largest_n;
  for (std::int64_t i = 1; i <= npoints; ++i) {
    const int* column = tran_vj + (i - 1) * cal_nmode;
    int c = 0;
    for (int j = 1; j <= cal_nmode; ++j) {
      if (column[j - 1] <= 0) continue;
      ++c;
      nex_tran_vj(c, i) = column[j - 1];
      mod_tran_vj(c, i) = j;
    }
  }
}

}  // namespace corvane
