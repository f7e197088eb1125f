// The jobs of an output file. A file may hold more than one calculation:
// runs appended one after another (a restart, a shell loop that writes into
// one file), the steps of one input (Gaussian's Link1 steps, Q-Chem's jobs
// separated by "@@@", NWChem's tasks). A state is one job's geometry,
// masses and Hessian, so every reader reads one part of the file: the last
// job that holds a Hessian (a frequency job), found once per file.
//
// Each format says, in its FormatReaders, where its jobs begin and what a
// frequency job holds (JobLayout). The first job begins at the top of the
// file, so that a file of one job is read whole, as it always was. A file
// with no frequency job is read whole too: its readers find what they find
// there, and the state set-up refuses a frequency file of several jobs none
// of which has a Hessian (its jobs cannot be told apart).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace lib::qm {

struct JobLayout {
  // A line that holds one of these begins a job (a program's banner, the
  // line that starts the next step).
  std::span<const std::string_view> starts = {};
  // A job with a line that holds one of these computed a Hessian.
  std::span<const std::string_view> frequency = {};
  // Where the steps of a job share the geometry of the run and print it
  // only when it changes (NWChem's tasks), the part read begins at the last
  // line before the frequency job's last Hessian line that holds this (the
  // heading of the geometry the Hessian belongs to), and ends after the first
  // line after it that holds part_end (the end of that step), so that no
  // geometry of an earlier or a later step is read with the Hessian.
  std::string_view geometry = {};
  std::string_view part_end = {};
};

// One job: the offsets of its first line and of the line after its last in
// the file's text, the numbers of its first and last lines (from 1; a file
// of one job has its lines not counted: last_line 0), and whether it holds a
// Hessian.
struct Job {
  std::size_t begin = 0, end = 0;
  int first_line = 0, last_line = 0;
  bool frequency = false;
};

struct FileJobs {
  std::vector<Job> jobs;
  // The job the readers read, from 1; 0 when they read the whole file (a
  // file of one job, or one without a frequency job).
  int read = 0;
  // The part of the text they read (offsets where lines begin).
  std::size_t begin = 0, end = 0;
};

// The jobs of text by the layout, and the part of it a state is read from.
FileJobs find_jobs(std::string_view text, const JobLayout& layout);

// The same for the text that unit reads (the whole file, from the top), kept
// under the text's serial number (rt::text_serial) so that a file is looked
// over once however many readers open it. The unit's position is lost.
FileJobs jobs_of(int unit, const JobLayout& layout);

// Makes unit read only the part a state is read from (rt::read_part); the
// unit stands at its first line.
void read_state_job(int unit, const JobLayout& layout);

}  // namespace lib::qm
