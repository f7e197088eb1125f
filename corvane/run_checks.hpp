// The checks that guard a run between the Franck-Condon tables and the
// distributed enumeration: a run without selected modes, the number of test
// points, and the estimate of what the emission enumeration will cost. Also
// the one way a check of the program stops a run on unusable data.
#pragma once

#include <string>
#include <vector>

#include "corvane/run_data.hpp"

namespace corvane {

// Ends the run (exit 1) after the lines of the message on standard output
// and, when the log is open, in the log (a character that does not show, a
// NUL read from a damaged file, written as rt::shown writes it). Taken by one rank alone, the stop
// ends the whole MPI job.
[[noreturn]] void stop_on_data(const std::vector<std::string>& lines);

// A number in a message: ES11.4 without leading blanks, with a three-digit
// exponent ("1.0000E+200") where two digits do not hold it.
std::string number_text(double v);

// info := 1 when no mode is selected, after two lines on standard output
// (and, on rank 0, in the log on keys.ilog); 0 otherwise. Every rank calls it
// with the broadcast count, so all reach the same decision.
void check_cal_nmode(const InputFile& keys, int cal_nmode, bool on_rank0, int& info);

// Stops the run (exit 1) before the enumeration when a result would not be
// a finite number: transition energies, Franck-Condon factors or
// intensities of a type beyond the range of double precision, or an
// emission rate of 0 (no emission product state, or no emission intensity),
// whose lifetime would be infinite. Rank 0, after the Franck-Condon tables.
void check_finite_results(const Run& run);

// Stops the run (exit 1) before the enumeration when a broadened spectrum
// would resolve nothing: a grid step dw that leaves a type's grid (its
// lines' range and the reach of the broadening on each side, lay_grid) fewer
// than two points, or a Gaussian whose half width at half maximum reaches
// from every line past zero energy and over the lines' range and 1000 cm-1
// on each side, so that every line stands above half its height at every
// point of that range. The message names the key (dw, fwhm or degauss) and
// its value in cm-1. Rank 0, after check_finite_results.
void check_spectrum_grid(const Run& run);

// Warns, on standard output and in the log, of a width the grid cannot
// resolve: a step dw above half the full width at half maximum of the
// Gaussian (fwhm, or degauss times 2.35482), where the broadening one step
// from a line has fallen below half its peak, so that a line shows as its
// two enclosing grid points at full height. Names the key, its value, dw
// and the step that resolves the width. Rank 0, after check_spectrum_grid.
void warn_of_unresolved_width(const InputFile& keys);

// Stops the run (exit 1) when the emission rate emirate (atomic units) or
// the lifetime it gives is not a finite number above 0. Rank 0, before the
// closing lines.
void check_rate(double emirate);

// Lowers keys.testpoints to npoints(1) when it is larger, with five lines in
// the log. Rank 0.
void check_testpoints(InputFile& keys, const FcData& fc);

// Times the evaluation of the emission product states 1..testpoints and
// writes into the log the cost per point and the estimated time of the
// whole emission enumeration per rank and in total, and that the estimate
// leaves out the writing of the result files, whose bytes (result_bytes)
// it names: on a large run the writing takes most of the time. Rank 0,
// with print_time.
void check_cal_time(const Run& run, const std::string& result_bytes);

}  // namespace corvane
