// Product states and their transitions. A product state of type k takes one
// kept level of every selected mode; the states of a type are numbered 1 to
// npoints(k) in mixed radix over the modes' kept-level lists, mode 1 the
// least significant digit. For each state the program forms the vibrational
// energy E (the sum of the levels' energies in mode order, from 0), the
// Franck-Condon factor F (the product of the levels' factors in mode order,
// from 1), the transition energy and the intensity.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "corvane/run_data.hpp"

namespace corvane {

// uj(i) := the position, from 0, of mode i's level in its kept list for
// product state a of type k (mode 1 the least significant digit).
void get_vj(std::int64_t a, std::span<int> uj, int k, int cal_nmode, const rt::Array<std::int64_t, 2>& jpoints);

// The Lorentzian weight of internal conversion: half width fwhm / 2, unit
// area, 0 beyond 100 half widths.
double broad_ic(double dx, double fwhm);

// Evaluates contiguous ranges of product states of one type. Built once per
// type from the broadcast tables, it holds the energies, factors and quantum
// numbers of the leading modes for every combination of their levels (a few
// thousand at most), so that each state costs the remaining modes' additions
// and multiplications only, done over runs of consecutive states; every
// value is formed with the same operations in the same order as a state's
// sum and product over all modes, so it does not depend on where a range
// starts or how long it is.
class TransitionEvaluator {
public:
  TransitionEvaluator(const InputFile& keys, const VibData& vib, int cal_nmode, const FcData& fc, int k);

  int type() const { return k_; }
  int modes() const { return n_; }
  std::int64_t npoints() const { return npoints_; }

  // Fills entries 0..count-1 for the states first..first+count-1 (1-based):
  // vj[n * e + i - 1] the quantum number of mode i (column-major, n modes per
  // state), ene the transition energy, fc2 F, spec the intensity. Returns the
  // sum of the positive intensities in state order. No allocation. A state
  // whose transition energy is 0 (below smallest_energy in magnitude), whose
  // wavelength would be infinite, ends the run (exit 1) with a message
  // naming it; only emission or absorption whose energy range reaches 0 is
  // looked at.
  double evaluate(std::int64_t first, std::int64_t count, int* vj, double* ene, double* fc2, double* spec);

  // Transition energies nearer to 0 than this (hartree) count as 0.
  static constexpr double smallest_energy = 1e-290;

  // The lowest and highest transition energy over all product states of the
  // type (the states' energies are sums of the levels' energies in mode
  // order, which grow with every level energy, so both are states of the
  // type); false when the type has no product state.
  bool energy_range(double& lowest, double& highest) const;

  // The largest Franck-Condon factor and the largest intensity that a
  // product state of emission or absorption can have: each mode's largest
  // factor multiplied in mode order, with the transition energy of largest
  // magnitude. Every state's values are formed from smaller numbers by the
  // same operations, so none exceeds them (internal conversion's
  // Lorentzian falls with the energy and has no such bound). False without
  // product states.
  bool largest_values(double& fc2, double& intensity) const;

  // The largest number of modes excited (quantum number above 0) in one
  // product state: the modes with a kept level above 0.
  int largest_excited() const;
  // The highest quantum number of any kept level.
  int largest_quantum() const;

private:
  // The transition energy and intensity of a state from E and F.
  void finish_run(std::int64_t count, double* ene, const double* fc2, double* spec) const;
  // The trailing modes' levels for the run q (counted from 0), or of mode i.
  void set_tail(std::int64_t q);
  void set_tail_level(int i, int d);
  // The transition energies and intensities (with the factor fc2) of the
  // states of lowest and of highest vibrational energy.
  void extreme_states(double fc2, double ene[2], double spec[2]) const;
  // Stops the run at the first state of the run of count states from
  // state first (vj and ene as evaluate fills them) whose energy counts as 0.
  void check_energies(std::int64_t first, std::int64_t count, const int* vj, const double* ene) const;

  int k_ = 1;
  int n_ = 0;              // selected modes
  int m_ = 0;              // leading modes in the prefix tables
  std::int64_t prefix_count_ = 1;  // their level combinations
  std::int64_t npoints_ = 0;
  std::vector<int> nj_;    // kept levels of each mode
  std::vector<double> level_ene_, level_fc2_;  // [i * levels + j] for mode i (0-based), kept level j
  std::vector<int> level_vj_;
  int levels_ = 0;         // maxvib + 1
  std::vector<double> prefix_ene_, prefix_fc2_;  // per combination of the leading modes
  // Per combination the quantum numbers of all n modes: the leading modes'
  // own, the trailing modes' current ones.
  std::vector<int> rows_vj_;
  // The trailing modes' current levels while a range is evaluated.
  std::vector<int> tail_digit_;
  std::vector<double> tail_ene_, tail_fc2_;
  // Constants of the type.
  double e00_ = 0, edisp_ = 0, e00_ic_ = 0, coeff_emi_ = 0, coeff_abs_ = 0, fwhm_ = 0;
  bool isc_ = false;
  bool energy_may_be_zero_ = false;  // the type's energy range reaches 0
};

// The emission rate: the sum of the positive intensities of the emission
// product states, in a grouping that the states alone fix. The states fall
// into chunks of `chunk` consecutive states (1..10000, 10001..20000, ...);
// each chunk is summed in state order from 0 and the chunk sums are added in
// order. Every digit of the rate is therefore the same for any number of
// ranks and any blocksize, which only decide where states are evaluated.
// With one rank and the default blocksize the chunks are the blocks, whose
// sums the rate has always added in order.
class RateSum {
public:
  static constexpr std::int64_t chunk = 10000;
  // The intensities of the next count states, in state order.
  void add(std::int64_t count, const double* spec);
  // The rate of the states added so far.
  double total() const { return in_chunk_ > 0 ? rate_ + chunk_sum_ : rate_; }

private:
  double rate_ = 0.0;       // the chunks completed
  double chunk_sum_ = 0.0;  // the open chunk
  std::int64_t in_chunk_ = 0;
};

// Fills the calling rank's slice (run.tran's nod_ arrays, allocated with
// cal_num(myid) entries) for the states str_num(myid)..end_num(myid) of type
// k and sets nod_rate.
void get_trans(int myid, int k, Run& run);

// For each transition i = 1..npoints, the excited modes in rising order:
// nex_tran_vj(c, i) their quantum numbers and mod_tran_vj(c, i) their
// selected-mode numbers, c = 1.. their count; later entries stay as they
// were. tran_vj is column-major, cal_nmode per transition.
void get_new_tran(int cal_nmode, std::int64_t npoints, const int* tran_vj, int largest_n, rt::Array<int, 2>& nex_tran_vj,
                  rt::Array<int, 2>& mod_tran_vj);

}  // namespace corvane
