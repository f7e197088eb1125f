// The first look at a state's frequency file, before any array of the state
// exists: warnings about imaginary frequencies a Gaussian log printed, and
// the file types, the Hessian file, the ONIOM flag and the atom count of the
// state. Both take ffreq as the main program set it.
#pragma once

#include <string>
#include <string_view>

#include "kvx/states.hpp"

namespace file_class {

// Records the type and version of ffreq (ffreq_type, ffreq_version) and sets
// fhess to ffreq. For a Gaussian log, every line holding " Frequencies --"
// is checked: when one of the values it carries is negative, three lines go
// to standard output (list-directed):
//   " WARNING - Imaginary Frequency Found! - WARNING"
//   " FILE: <ffreq>, AT LINE: <line number in 11 columns>"
//   " <the line>"
// once per offending line. A line may carry fewer than three values (the
// last line of a list whose length is no multiple of three); the values it
// carries are checked. A value that is not a number is a run-time error
// (exit 2).
void imaginary_freq_check(states& this_);

// Records the type and version of ffreq and chooses the Hessian file: the
// frequency file itself, except for a Gaussian log, whose Hessian is read
// from the formatted checkpoint file named after the log (directory part and
// last extension dropped, ".fchk" appended) in the working directory. A
// Gaussian log that mentions "oniom" in any letter case makes the state an
// ONIOM state (ifoniom), whose natom is the high layer's atom count and nqmmm
// the count of all atoms; otherwise natom is the file's atom count. n3 is
// 3 natom. A missing checkpoint file prints " Error! Can not find Gaussian
// fchk file!" and " Stop!" on standard output and exits with status 1.
//
// Every array of the state is sized from these counts, so they are checked
// before anything is allocated; each failure names the file and ends the run
// with exit status 1 (a file that cannot be opened, or is no regular file:
// exit 2):
//  - a file whose type is not recognised (the message lists the programs
//    whose outputs are read);
//  - an atom count (for ONIOM also the count of all atoms) below 1 or above
//    max_natom, or a high layer larger than the whole system;
//  - a checkpoint file whose atom count differs from the log's;
//  - a Hessian file too short to hold the n3(n3+1)/2 values of a Hessian
//    of that many atoms, each at least a digit and a separator long (a
//    coordinate table padded with rows, for instance).
void get_na(states& this_);

// Once the state has been read from ffreq: a job read that lacks its
// program's closing line and went on after its frequency step to a step that
// may give another state (lib::qm::FileJobs::cut) is refused, naming the
// file, the job, the step and its last line (exit 1). A file that only
// lacks its closing line (it ends within or right after the frequency step,
// or the steps after it give no frequencies) is read: one warning line,
// naming the line it ends with, goes to standard output and kvx.out.
void require_whole_state_job(const states& this_);

// The checkpoint file a Gaussian log's Hessian is read from: the log's name
// without its directory and last extension, with ".fchk", in the working
// directory. Blank when ffreq is no Gaussian log (or cannot be read).
std::string checkpoint_file(std::string_view ffreq);

// The largest atom count a frequency file may state: far beyond what a
// frequency calculation reaches, yet small enough that every size formed
// from it fits the integers that hold it.
inline constexpr int max_natom = 10000;

}  // namespace file_class
