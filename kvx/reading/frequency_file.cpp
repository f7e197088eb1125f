#include "kvx/reading/frequency_file.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include "file/file.hpp"
#include "kvx/fixed_text.hpp"
#include "kvx/parameters.hpp"
#include "file/line_search.hpp"
#include "qm/qm_file.hpp"
#include "rt/list_input.hpp"
#include "rt/list_output.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace file_class {

namespace {

// Gaussian logs are scanned in lines of this length.
constexpr std::size_t log_line_len = 500;

constexpr std::string_view frequency_marker = " Frequencies --";

std::string trimmed(std::string_view s) { return std::string(rt::trim(s)); }

bool is_gaussian_log(const states& this_) { return rt::trim(this_.ffreq_type) == lib::qm_type_gaussian_log; }

// Both set-up operations begin by naming the file's type; for every type but
// a Gaussian log the frequency file holds the Hessian itself.
void record_type_and_hessian_file(states& this_) {
  int info = 0;
  lib::qm_file_type(trimmed(this_.ffreq), this_.ffreq_type, this_.ffreq_version, info);
  this_.fhess = rt::fit(rt::trim(this_.ffreq), file_name_len);
}

// True when one of the (up to three) frequencies after the two words of a
// " Frequencies --" line is negative. The last line of a list whose length is
// no multiple of three carries fewer values; only the values present count.
// A value that is no number is a run-time error naming the file and line.
bool has_negative_frequency(const states& this_, int line_number, const std::string& line) {
  rt::ListReader reader(line);
  rt::ListStatement statement = reader.statement(false);
  std::string word(log_line_len, ' ');
  statement >> rt::chars(word, log_line_len) >> rt::chars(word, log_line_len);
  bool negative = false;
  for (int k = 0; k < 3; ++k) {
    // A value a "/" passes over stays NaN, which is not negative.
    double f = std::numeric_limits<double>::quiet_NaN();
    statement >> f;
    if (statement.status() == rt::iostat_end) break;
    if (statement.status() != rt::iostat_ok)
      rt::runtime_error(trimmed(this_.ffreq) + ", line " + std::to_string(line_number) + ": " + statement.message());
    if (f < 0.0) negative = true;
  }
  return negative;
}

void warn_imaginary_frequency(const states& this_, int line_number, const std::string& line) {
  rt::write_list(rt::stdout_unit, "WARNING - Imaginary Frequency Found! - WARNING");
  rt::write_list(rt::stdout_unit, "FILE: ", trimmed(this_.ffreq), ", AT LINE: ", line_number);
  rt::write_list(rt::stdout_unit, rt::trim(line));
}

// The Gaussian checkpoint file of a log: its base name without the last
// extension, with ".fchk", in the working directory.
std::string checkpoint_name(std::string_view ffreq) { return trimmed(file::name_main(ffreq)) + ".fchk"; }

bool file_exists(const std::string& name) {
  int fid = 0;
  lib::get_free_fid(fid);
  if (!rt::try_open_read(fid, name)) return false;
  rt::close(fid);
  return true;
}

// The frequency file as the readers read it: the job of its Hessian alone
// (lib::qm_file_jobs), on a unit that reads tabs as blanks.
int open_state_job(const states& this_) {
  int fid = 0;
  lib::get_free_fid(fid);
  rt::open_read(fid, trimmed(this_.ffreq), rt::Tabs::as_blanks);
  lib::qm_file_read_state_job(fid, this_.ffreq_type, this_.ffreq);
  return fid;
}

bool mentions_oniom(const states& this_) {
  const int fid = open_state_job(this_);
  std::string line(log_line_len, ' ');
  const bool found = lib::search_word_free_ignorecase(fid, "oniom", line);
  rt::close(fid);
  return found;
}

// A Gaussian log gives the masses the Hessian of its checkpoint was
// computed with in its "AtmWgt=" lines or, in older versions, in its
// thermochemistry. A log with neither (a log cut before its frequency
// section, or the log of another kind of run) would leave the masses to the
// element table, which need not be the run's: it is refused.
void require_log_masses(const states& this_) {
  const int fid = open_state_job(this_);
  const std::string_view text = rt::text_ahead(fid);
  const bool found = text.find("AtmWgt") != std::string_view::npos || text.find("Thermochemistry") != std::string_view::npos;
  if (found) {
    rt::close(fid);
    return;
  }
  const std::size_t lines = rt::line_ends(text);
  rt::close(fid);
  rt::write_line(rt::stdout_unit, "Error! The Gaussian log " + trimmed(this_.ffreq) + " (" + std::to_string(lines) +
                                      " lines) has neither \"AtmWgt=\" lines nor a thermochemistry section, from "
                                      "which the masses of the Hessian in " + checkpoint_name(this_.ffreq) +
                                      " are read.");
  rt::write_line(rt::stdout_unit, "Is the log cut before its frequency section, or the log of another run? Stop!");
  rt::error_exit(rt::exit_data_error);
}

[[noreturn]] void stop_on_frequency_file(const std::string& line1, const std::string& line2) {
  rt::write_line(rt::stdout_unit, line1);
  rt::write_line(rt::stdout_unit, line2);
  rt::error_exit(rt::exit_data_error);
}

std::string described(const states& this_) {
  return trimmed(this_.ffreq) + " (" + trimmed(this_.ffreq_type) + ")";
}

// The type decides every layout that is read; a file of no known type would
// give an atom count of 0 and a run on nothing.
void require_recognised_type(const states& this_) {
  int fid = 0;
  lib::get_free_fid(fid);
  rt::open_read(fid, trimmed(this_.ffreq));  // a missing file is a run-time error
  rt::close(fid);
  if (!kvx::is_unset_or_blank(this_.ffreq_type)) return;
  stop_on_frequency_file("Error! The type of the frequency file " + trimmed(this_.ffreq) + " was not recognised.",
                         "kvx reads the frequency outputs of Gaussian (log with its fchk file), Turbomole, ORCA "
                         "(.hess), Q-Chem, Molpro, NWChem, GAMESS-US, ChemShell and NUMFORCE. Stop!");
}

// A frequency file may hold several jobs (runs appended one after another,
// the steps of one input); a state is one job's geometry, masses and
// Hessian, and every reader reads the last job that computed a Hessian
// (lib::qm_file_jobs). Standard output says which job that is. A file none
// of whose jobs computed one cannot say which job is the state: it is
// refused, naming the jobs; so is a file whose state is in doubt (a later
// job cut, a job of two runs: lib::qm::FileJobs::refusal).
lib::qm::FileJobs state_jobs(const states& this_) {
  const lib::qm::FileJobs found = lib::qm_file_jobs(trimmed(this_.ffreq));
  if (!found.refusal.empty())
    stop_on_frequency_file(lib::qm::refusal_message(found, described(this_)),
                           std::string(lib::qm::state_job_remedy));
  return found;
}

}  // namespace

void require_whole_state_job(const states& this_) {
  const std::string warning = lib::qm_file_state_told(trimmed(this_.ffreq), described(this_));
  if (warning.empty()) return;
  for (const int unit : {rt::stdout_unit, parameters::fout}) rt::write_line(unit, warning);
}

namespace {

void report_state_job(const states& this_) {
  const lib::qm::FileJobs found = state_jobs(this_);
  if (found.jobs.size() < 2) return;
  const std::string holds = "The frequency file " + described(this_) + " holds " +
                            std::to_string(found.jobs.size()) + " jobs (" + lib::qm::listed_jobs(found) + ")";
  if (found.read == 0)
    stop_on_frequency_file("Error! " + holds + ", none of which computed a Hessian (" +
                               std::string(is_gaussian_log(this_) ? "printed frequencies" : "printed its Hessian") +
                               ").",
                           "Which job is the state cannot be told. Stop!");
  rt::write_line(rt::stdout_unit, holds + "; the state is read from job " + std::to_string(found.read) +
                                      ", the last that computed a Hessian.");
}

void require_atom_count(const states& this_, int count, std::string_view what) {
  if (count >= 1 && count <= max_natom) return;
  stop_on_frequency_file("Error! The frequency file " + described(this_) + " gives " + std::string(what) + " " +
                             std::to_string(count) + ".",
                         "A count from 1 to " + std::to_string(max_natom) +
                             " is expected; the file is damaged or not a frequency output. Stop!");
}

// A Gaussian log's Hessian comes from its checkpoint file, which must
// describe the same system.
void require_checkpoint_atom_count(const states& this_, int count) {
  int in_checkpoint = 0;
  int info = 0;
  lib::qm_file_natom(trimmed(this_.fhess), in_checkpoint, info);
  if (in_checkpoint == count) return;
  stop_on_frequency_file("Error! The checkpoint file " + trimmed(this_.fhess) + " holds " +
                             std::to_string(in_checkpoint) + " atoms, its log " + trimmed(this_.ffreq) + " " +
                             std::to_string(count) + ".",
                         "Both must come from the same calculation. Stop!");
}

// Each of the n3(n3+1)/2 values of a Hessian's triangle takes at least a
// digit and a separator in every layout that is read, so a shorter file
// cannot hold the Hessian that the atom count calls for.
void require_room_for_hessian(const states& this_, int count) {
  const std::int64_t n3 = 3 * static_cast<std::int64_t>(count);
  const std::int64_t needed = n3 * (n3 + 1);
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(trimmed(this_.fhess), ec);
  if (ec || static_cast<std::int64_t>(size) >= needed) return;
  stop_on_frequency_file("Error! " + trimmed(this_.fhess) + " has " + std::to_string(size) +
                             " bytes, too few for the Hessian of the " + std::to_string(count) + " atoms that " +
                             described(this_) + " gives (" + std::to_string(n3) + " x " + std::to_string(n3) +
                             ", at least " + std::to_string(needed) + " bytes).",
                         "The atom count or the file is damaged. Stop!");
}

}  // namespace

std::string checkpoint_file(std::string_view ffreq) {
  std::string type = kvx::zero_text(file_type_len), version = kvx::zero_text(file_type_len);
  int info = 0;
  lib::qm_file_type(trimmed(ffreq), type, version, info);
  if (rt::trim(type) != lib::qm_type_gaussian_log) return "";
  return checkpoint_name(ffreq);
}

void imaginary_freq_check(states& this_) {
  record_type_and_hessian_file(this_);
  if (!is_gaussian_log(this_)) return;
  state_jobs(this_);

  // As the readers do, a log written with tabs is read as written with
  // blanks, and only the job whose frequencies are the state's.
  const int fid = open_state_job(this_);
  std::string line(log_line_len, ' ');
  while (lib::search_word_free(fid, frequency_marker, line)) {
    const int line_number = static_cast<int>(rt::line_position(fid));
    if (has_negative_frequency(this_, line_number, line)) warn_imaginary_frequency(this_, line_number, line);
  }
  rt::close(fid);
}

void get_na(states& this_) {
  record_type_and_hessian_file(this_);
  require_recognised_type(this_);
  report_state_job(this_);
  int info = 0;
  if (is_gaussian_log(this_)) {
    const std::string fchk = checkpoint_name(this_.ffreq);
    if (!file_exists(fchk)) {
      rt::write_list(rt::stdout_unit, "Error! Can not find Gaussian fchk file!");
      // Where it was looked for: a log elsewhere still has its checkpoint
      // looked for in the working directory.
      rt::write_list(rt::stdout_unit, "The Hessian of " + trimmed(this_.ffreq) + " is read from " + fchk +
                                          " in the working directory, which cannot be opened.");
      rt::write_list(rt::stdout_unit, "Stop!");
      rt::error_exit(rt::exit_data_error);
    }
    this_.fhess = rt::fit(fchk, file_name_len);
    if (mentions_oniom(this_)) this_.ifoniom = true;
  }
  if (this_.ifoniom) {
    lib::qm_file_natom_oniom_qm(trimmed(this_.ffreq), this_.natom, this_.nqmmm, info);
    require_atom_count(this_, this_.nqmmm, "an ONIOM system of");
    require_atom_count(this_, this_.natom, "a high layer of");
    if (this_.natom > this_.nqmmm)
      stop_on_frequency_file("Error! The frequency file " + described(this_) + " gives a high layer of " +
                                 std::to_string(this_.natom) + " atoms in a system of " +
                                 std::to_string(this_.nqmmm) + ".",
                             "The file is damaged. Stop!");
  } else {
    lib::qm_file_natom(trimmed(this_.ffreq), this_.natom, info);
    require_atom_count(this_, this_.natom, "an atom count of");
  }
  // The file's Hessian covers every atom of the file.
  const int all_atoms = this_.ifoniom ? this_.nqmmm : this_.natom;
  if (is_gaussian_log(this_)) require_checkpoint_atom_count(this_, all_atoms);
  require_room_for_hessian(this_, all_atoms);
  if (is_gaussian_log(this_)) require_log_masses(this_);
  this_.n3 = 3 * this_.natom;
}

}  // namespace file_class
