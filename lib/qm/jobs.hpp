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
//
// What follows the part read must not leave the state in doubt: a later job
// that was cut and may have been a frequency job, a NUL byte from the part read on (a file written when a run
// or a copy stopped) or a later frequency calculation whose Hessian is not
// there, and a job that holds two runs (the line that began the second is
// lost), make the state one that cannot be told: the file is refused
// (refusal). A file that lacks its program's closing line is read where
// it ends within or right after the frequency step, or the steps begun after
// it give no frequencies (unclosed, with a warning); a job read that went on
// to a step that may give another state is refused once the state has been
// read (cut). A first run that lost its beginning line is a job of its own when the
// lines above the first banner show a run. Markers count only where the
// program prints them, not in the echo of its input (input_echo).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lib::qm {

// A stretch of a file's text: the offsets of its first character and of the
// character after its last.
struct TextRange {
  std::size_t begin = 0, end = 0;
};

// What the heading of a step a job goes on to after the part read shows of
// the step: no step at all (a heading a run prints between its steps and at
// its end, under which it reads the next step's directives: a file that
// ends after it, before the next step's own heading, does not show that
// step's kind), a step that gives no frequencies (an energy or a property
// calculation), or one that may give another state (an optimisation whose
// geometry a later frequency step would take, a step of a kind not known).
enum class StepKind { not_a_step, no_frequencies, may_give_a_state };

struct StepHeading {
  std::string_view marker;
  StepKind kind;
};

struct JobLayout {
  // A line that holds one of these begins a job (a program's banner, the
  // line that starts the next step).
  std::span<const std::string_view> starts = {};
  // A job with a line that holds one of these computed a Hessian.
  std::span<const std::string_view> frequency = {};
  // A job that ran to its end, normally or stopped by an error it reports,
  // holds one of these once: a job after the one read without one is cut,
  // and a job with two holds two runs.
  std::span<const std::string_view> closing = {};
  // Other lines a run prints once (its atom count, the date it began): a
  // job with one of them twice holds two runs too.
  std::span<const std::string_view> once = {};
  // Lines that a frequency calculation prints besides its Hessian (its
  // heading, the analysis of the Hessian): a job after the one read that
  // holds one began a frequency calculation whose Hessian is lost.
  std::span<const std::string_view> frequency_signs = {};
  // Where the steps of a job share the geometry of the run and print it
  // only when it changes (NWChem's tasks), the line the part read begins at
  // (an offset where a line begins, from job_begin to hessian, the line of
  // the job's last Hessian): the heading of the geometry of the frequency
  // step, so that no geometry of an earlier step is read with its Hessian.
  std::size_t (*step_begins)(std::string_view text, std::size_t job_begin, std::size_t hessian) = nullptr;
  // The part read ends after the first line after the job's last Hessian
  // that holds this (the end of that step), so that nothing a later step
  // prints is read with the Hessian.
  std::string_view part_end = {};
  // Where the program echoes its input (whose comments and titles may hold
  // any text), the stretches of text it echoes, in order: a marker above
  // counts only where the program itself prints it, outside them.
  std::vector<TextRange> (*input_echo)(std::string_view text) = nullptr;
  // The headings of the steps a job may go on to after its frequency step,
  // in order: the first a line holds says what kind of step it begins. A
  // file that lacks its closing line is read (with a warning) when it ends
  // within or right after the frequency step, or the steps begun after it
  // give no frequencies; a step that may give another state, or a later job
  // whose kind shows in no heading, leaves the state in doubt.
  std::span<const StepHeading> later_steps = {};
  // The word the program's headings begin with: a line after the part read
  // that begins with it (in any case) over a rule of dashes, or that ends
  // the file, and holds none of later_steps is the heading of a step the
  // reader does not know, or one cut, misspelt or damaged: it may give
  // another state.
  std::string_view heading_word = {};
  // A start marker this many lines or fewer below the start marker before it
  // belongs to the same beginning of a run (a banner that prints two of
  // them), not to a job of its own.
  int beginning_lines = 0;
};

// The lines that hold marker, each a stretch of its own (an echo that
// marks each line it echoes).
std::vector<TextRange> lines_marked(std::string_view text, std::string_view marker);

// The blocks that begin at a line holding begin and end after the first
// line below it, skipped lines further down, that holds end (a heading and
// the rule that closes the echo); a block whose end is not found is its
// first line alone. Where begin must stand alone, a line that holds more
// than it begins no block.
enum class Heading { anywhere_in_line, alone };
std::vector<TextRange> blocks_between(std::string_view text, std::string_view begin, std::string_view end,
                                      int skipped = 0, Heading heading = Heading::anywhere_in_line);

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
  // Why the state cannot be told, naming the lines where the file shows it
  // ("job 2 (lines 836-1200) ends without ..."); empty when it can.
  std::string refusal;
  // Why the state cannot be told although nothing the readers read is in
  // doubt: the file lacks its program's closing line and, after the part
  // read, the job read went on to a step that may give another state. Looked
  // at once the state has been read, so that a cut inside what the readers
  // read is refused by them, naming the row it cut; empty when it cannot.
  std::string cut;
  // The file lacks its program's closing line, though the state can be told
  // (it ends within or right after the frequency step, or the steps after it
  // give no frequencies; or, a file of one job without a frequency step, it
  // ends before that step: a Gaussian log, whose Hessian its checkpoint file
  // holds): the state is read with unclosed_warning. The
  // number and the text of the file's last line that is not blank.
  bool unclosed = false;
  int last_line = 0;
  std::string last_text;
};

// The starts of the lines of text[from, to) that hold marker, in order.
std::vector<std::size_t> lines_holding(std::string_view text, std::string_view marker, std::size_t from = 0,
                                       std::size_t to = std::string_view::npos);

// The jobs of text by the layout, and the part of it a state is read from.
FileJobs find_jobs(std::string_view text, const JobLayout& layout);

// The same for the text that unit reads (the whole file, from the top), kept
// under the text's serial number (rt::text_serial) so that a file is looked
// over once however many readers open it. The unit's position is lost.
FileJobs jobs_of(int unit, const JobLayout& layout);

// The jobs named for a message: "job 1: lines 1-835; job 2: lines 836-1660",
// the first and the last three of a file of many jobs with the count of
// those between.
std::string listed_jobs(const FileJobs& found);

// The first line of the message that refuses a file whose state cannot be
// told: "Error! The frequency file <file> holds 2 jobs (...): <refusal>."
std::string refusal_message(const FileJobs& found, std::string_view file);
// The same for another reason (FileJobs::cut).
std::string refusal_message(const FileJobs& found, std::string_view file, std::string_view why);

// The second line of every message that refuses a file whose state cannot
// be told.
inline constexpr std::string_view state_job_remedy =
    "Keep the job of the state alone in a file (cut the others off), or run it again. Stop!";

// The one line that says a state was read from a file that lacks its
// program's closing line (FileJobs::unclosed), naming the line the file ends
// with.
std::string unclosed_warning(const FileJobs& found, std::string_view file);

// Makes unit read only the part a state is read from (rt::read_part); the
// unit stands at its first line. A file whose state cannot be told
// (FileJobs::refusal) ends the program (exit 1) with a message naming
// fname and what the file shows.
void read_state_job(int unit, const JobLayout& layout, std::string_view fname);

}  // namespace lib::qm
