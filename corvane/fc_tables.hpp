// The Franck-Condon tables: for every selected mode and every level from 0
// to maxvib the one-dimensional overlaps of emission, absorption and internal
// conversion, the factors scaled by the mode's largest one, the levels kept
// for each transition type (packed to the front of each mode's list), and the
// number and place values of the product states they form. Also their report
// in the log.
#pragma once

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

}  // namespace corvane
