// The Franck-Condon tables: for every selected mode and every level from 0
// to maxvib the one-dimensional overlaps of emission, absorption and internal
// conversion, the factors scaled by the mode's largest one, the levels kept
// for each transition type (packed to the front of each mode's list), and the
// number and place values of the product states they form. Also their report
// in the log.
#pragma once

#include <vector>

#include "corvane/run_data.hpp"

namespace corvane {

// Fills fc (every table of FcData) and vib.e00_ic = e00 - freqp. A level is
// kept when its scaled factor exceeds the type's threshold (fc_eps_emi,
// fc_eps_abs, fc_eps_ic) and its energy passes the type's limit (emission:
// below e00, or any with if_cal_isc; absorption: any; internal conversion,
// built only with if_cal_ic: below e00_ic). An emission or absorption count
// of product states beyond the range of a 64-bit integer ends the run (exit
// 1) with a message naming the transition type; the count of internal
// conversion, whose product states no step enumerates, is then held as the
// largest 64-bit integer (and its place values from the mode where it
// passed that range), while its tables are built whole.
void get_fc(const InputFile& keys, const CalVibData& cal, const rt::Array<double, 1>& factorial, VibData& vib,
            FcData& fc);

// The report of the tables in the log: for absorption and then emission the
// kept quantum numbers, their factors, scaled factors and energies, and the
// product-state counts.
void output_fc(const InputFile& keys, const CalVibData& cal, const FcData& fc);

// The one-dimensional Franck-Condon factors of a mode over all its levels
// add up to 1: levels 0 to maxvib hold a share of that weight, and the
// spectra and the rate lack the rest. A progression cut short by maxvib
// (a torsion of Huang-Rhys factor 12.7 keeps 0.46 % of its weight in levels
// 0 to 4) leaves a band at the wrong place and a rate many times too small,
// while the tables' Franck-Condon-percent, relative to the strongest level
// kept, reads 1 at the last one. A selected mode whose levels 0 to maxvib
// hold less than least_kept_weight of its emission or its absorption weight
// is short of weight; enough_kept_weight is what the maxvib named to it
// keeps. Below three quarters maxvib cuts the band itself, not its tail: the
// cut falls near the progression's strongest level (for a Huang-Rhys factor
// S within about two thirds of sqrt(S) past it), where the band lacks its far
// side and the table's largest value stands at or next to the last level.
// The example's modes (Huang-Rhys factors up to 0.13) keep more than 0.999
// from maxvib 3 on.
inline constexpr double least_kept_weight = 0.75;
inline constexpr double enough_kept_weight = 0.99;

// A selected mode short of weight: its number among the selected modes, the
// share of its emission (kept[0]) and absorption (kept[1]) weight that
// levels 0 to maxvib hold, and the least maxvib whose levels hold
// enough_kept_weight of both, or none (0) where even max_maxvib does not.
struct ShortMode {
  int mode = 0;
  double kept[2] = {0, 0};
  int enough_maxvib = 0;
};

// The selected modes short of weight, in their order. The shares are sums
// of the tables' factors fc2 over levels 0 to maxvib, whatever the
// thresholds and the energy limit keep (they drop levels on purpose; maxvib
// cuts the progression); they depend on the size of a displacement alone,
// never on its sign. The factors beyond maxvib are formed only for the modes
// short of weight.
std::vector<ShortMode> modes_short_of_weight(const InputFile& keys, const CalVibData& cal, const FcData& fc);

// Says of every mode short of weight, on standard output and in the log, its
// number in the result file, its Huang-Rhys factors, both shares and the
// maxvib that keeps enough_kept_weight, and that the Franck-Condon-percent
// tables are relative to the strongest level kept. Nothing where no mode is
// short. Rank 0, after output_fc.
void warn_of_short_modes(const InputFile& keys, const CalVibData& cal, const FcData& fc);

}  // namespace corvane
