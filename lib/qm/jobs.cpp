#include "qm/jobs.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "file/line_search.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace lib::qm {

namespace {

constexpr std::size_t none = std::string_view::npos;

// Where the line that holds offset at begins, and where the line after it
// does (the end of the text after a last line without a line end).
std::size_t line_start(std::string_view text, std::size_t at) {
  const std::size_t before = at == 0 ? none : text.rfind('\n', at - 1);
  return before == none ? 0 : before + 1;
}
std::size_t next_line_start(std::string_view text, std::size_t at) {
  const std::size_t end = text.find('\n', at);
  return end == none ? text.size() : end + 1;
}

}  // namespace

// lib::find_marker passes over a Hessian of many megabytes at the speed of
// memory.
std::vector<std::size_t> lines_holding(std::string_view text, std::string_view marker, std::size_t from,
                                       std::size_t to) {
  std::vector<std::size_t> found;
  if (marker.empty()) return found;
  const std::string_view part = text.substr(0, std::min(to, text.size()));
  for (std::size_t at = std::min(from, part.size());;) {
    const std::size_t hit = find_marker(part, at, marker);
    if (hit == none) break;
    found.push_back(line_start(text, hit));
    at = std::min(next_line_start(text, hit), part.size());
  }
  return found;
}

namespace {

// The lines a program printed itself: every line but those of its input's
// echo (TextRange, in order).
class PrintedLines {
public:
  PrintedLines(std::string_view text, const JobLayout& layout)
      : text_(text), echo_(layout.input_echo != nullptr ? layout.input_echo(text) : std::vector<TextRange>{}) {}

  bool echoed(std::size_t line) const {
    const auto after = std::upper_bound(echo_.begin(), echo_.end(), line,
                                        [](std::size_t at, const TextRange& r) { return at < r.begin; });
    return after != echo_.begin() && line < std::prev(after)->end;
  }

  // The starts of the printed lines of text[from, to) that hold one of
  // markers, in order.
  std::vector<std::size_t> holding_any(std::span<const std::string_view> markers, std::size_t from = 0,
                                       std::size_t to = none) const {
    std::vector<std::size_t> found;
    for (const std::string_view marker : markers) {
      const std::vector<std::size_t> more = lines_holding(text_, marker, from, to);
      for (const std::size_t line : more)
        if (!echoed(line)) found.push_back(line);
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
  }

  // The first printed line in [from, to) that holds one of markers (none:
  // npos).
  std::size_t first_holding(std::span<const std::string_view> markers, std::size_t from, std::size_t to) const {
    std::size_t first = none;
    for (const std::string_view marker : markers)
      for (std::size_t at = from; at < std::min(to, first);) {
        const std::size_t hit = find_marker(text_.substr(0, std::min(to, first)), at, marker);
        if (hit == none) break;
        const std::size_t line = line_start(text_, hit);
        if (!echoed(line)) {
          first = std::min(first, line);
          break;
        }
        at = next_line_start(text_, hit);
      }
    return first;
  }

private:
  std::string_view text_;
  std::vector<TextRange> echo_;
};

// The line numbers of the offsets (ascending), counted from 1.
std::vector<int> line_numbers(std::string_view text, const std::vector<std::size_t>& offsets) {
  std::vector<int> numbers;
  std::size_t counted = 0;
  int line = 1;
  for (const std::size_t at : offsets) {
    line += static_cast<int>(rt::line_ends(text.substr(counted, at - counted)));
    counted = at;
    numbers.push_back(line);
  }
  return numbers;
}

int line_number(std::string_view text, std::size_t at) {
  return 1 + static_cast<int>(rt::line_ends(text.substr(0, std::min(at, text.size()))));
}
int last_line_number(std::string_view text) {
  return line_number(text, text.size()) - (!text.empty() && text.back() == '\n' ? 1 : 0);
}

std::string quoted(std::string_view marker) {
  std::string text(1, '"');
  text += rt::trim(marker);
  text += '"';
  return text;
}

// The marker a line holds, quoted.
std::string quoted_marker(std::string_view text, std::size_t line, std::span<const std::string_view> markers) {
  const std::string_view held = text.substr(line, next_line_start(text, line) - line);
  for (const std::string_view marker : markers)
    if (held.find(marker) != none) return quoted(marker);
  return "";
}

// A line of text as a message quotes it: trimmed, and at most 60
// characters.
std::string quoted_line(std::string_view text, std::size_t line) {
  const std::size_t end = text.find('\n', line);
  std::string_view held = text.substr(line, (end == none ? text.size() : end) - line);
  if (held.ends_with('\r')) held.remove_suffix(1);
  if (rt::trim(held).empty()) return "a blank line";
  return quoted(rt::excerpt(rt::trim(held), 60));
}

// The same without the blanks that begin it (a heading centred on its
// line).
std::string quoted_words(std::string_view text, std::size_t line) {
  std::size_t first = line;
  while (first < text.size() && (text[first] == ' ' || text[first] == '\t')) ++first;
  return quoted_line(text, first);
}

// A line without the blanks and tabs that begin and end it.
std::string_view without_blanks_around(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == none) return {};
  return line.substr(first, line.find_last_not_of(" \t") + 1 - first);
}

// The markers, quoted: "A" or "B".
std::string quoted_markers(std::span<const std::string_view> markers) {
  std::string list;
  for (std::size_t k = 0; k < markers.size(); ++k) list += (k == 0 ? "" : " or ") + quoted(markers[k]);
  return list;
}

// The markers without those that stand within lines lines below the marker
// before them: the same beginning of a run.
std::vector<std::size_t> first_of_each_beginning(std::string_view text, const std::vector<std::size_t>& markers,
                                                 int lines) {
  std::vector<std::size_t> first;
  for (const std::size_t at : markers) {
    if (!first.empty()) {
      int between = 0;
      for (std::size_t k = first.back(); k < at && between <= lines; k = next_line_start(text, k)) ++between;
      if (between <= lines) continue;
    }
    first.push_back(at);
  }
  return first;
}

// Why the state of a file whose frequency job has been found cannot be
// told, or nothing. What the file holds after the part read must not put
// the state in doubt; the job read must hold one run, whole.
class Doubts {
public:
  Doubts(std::string_view text, const JobLayout& layout, const PrintedLines& printed, const FileJobs& found)
      : text_(text),
        layout_(layout),
        printed_(printed),
        found_(found),
        read_(found.jobs[static_cast<std::size_t>(found.read) - 1]),
        read_closings_(printed.holding_any(layout.closing, read_.begin, read_.end)) {
    for (const StepHeading& step : layout.later_steps) step_markers_.push_back(step.marker);
  }

  std::string refusal() const {
    if (std::string why = two_runs(); !why.empty()) return why;
    if (std::string why = nul_byte(); !why.empty()) return why;
    if (std::string why = frequency_begun(); !why.empty()) return why;
    return later_job_cut();
  }

  // The job read, cut after the frequency step: it may have gone on to a
  // step that was to give another state.
  std::string read_job_cut() const {
    if (closed(static_cast<std::size_t>(found_.read) - 1)) return "";
    const std::size_t step = doubtful_step(found_.end, read_.end);
    if (step == none) return "";
    return cut_message(static_cast<std::size_t>(found_.read) - 1, step);
  }

  // Whether a job of the file, from the job read on, lacks the line with
  // which its program ends a run.
  bool unclosed() const {
    for (std::size_t k = static_cast<std::size_t>(found_.read) - 1; k < found_.jobs.size(); ++k)
      if (!closed(k)) return true;
    return false;
  }

private:
  bool several() const { return found_.jobs.size() > 1; }

  // "job 2 (lines 836-1660)", or the file's lines where it is one job.
  std::string job_named(std::size_t k) const {
    const Job& job = found_.jobs[k];
    if (!several()) return "the file (lines 1-" + std::to_string(last_line_number(text_)) + ")";
    return "job " + std::to_string(k + 1) + " (lines " + std::to_string(job.first_line) + "-" +
           std::to_string(job.last_line) + ")";
  }
  std::string after_read() const {
    return "after job " + std::to_string(found_.read) + ", the last that computed a Hessian";
  }
  std::size_t job_at(std::size_t at) const {
    const auto after = std::upper_bound(found_.jobs.begin(), found_.jobs.end(), at,
                                        [](std::size_t offset, const Job& job) { return offset < job.begin; });
    return static_cast<std::size_t>(after - found_.jobs.begin()) - 1;
  }
  std::string part_read() const {
    const int last = found_.end >= text_.size() ? last_line_number(text_) : line_number(text_, found_.end) - 1;
    return "the frequency step the state is read from (lines " + std::to_string(line_number(text_, found_.begin)) +
           "-" + std::to_string(last) + ")";
  }
  // Where a line at or after the part read stands: in a later job, in the
  // part read, or in the rest of the job read.
  std::string place_of(std::size_t at) const {
    const std::size_t k = job_at(at);
    if (static_cast<int>(k) + 1 > found_.read) return job_named(k) + ", " + after_read() + ",";
    if (at < found_.end) return part_read() + ",";
    return "the rest of " + (several() ? job_named(k) : std::string("the file")) + ", after " + part_read() + ",";
  }

  // A run ends once and prints some lines once: two of them in the job
  // read are two runs, the line that began the second lost (deleted,
  // damaged, changed).
  std::string two_runs() const {
    for (const bool closing : {true, false}) {
      const std::vector<std::size_t> twice =
          closing ? read_closings_ : printed_.holding_any(layout_.once, read_.begin, read_.end);
      if (twice.size() < 2) continue;
      const std::size_t k = static_cast<std::size_t>(found_.read) - 1;
      // Two lines of one kind that read differently (the times of two runs'
      // ends) are quoted each for itself.
      const std::string first = quoted_line(text_, twice[0]), second = quoted_line(text_, twice[1]);
      const std::string lines =
          first == second ? first + " stands on lines " + std::to_string(line_number(text_, twice[0])) + " and " +
                                std::to_string(line_number(text_, twice[1])) + ", where a run prints it once"
                          : first + " stands on line " + std::to_string(line_number(text_, twice[0])) + " and " +
                                second + " on line " + std::to_string(line_number(text_, twice[1])) +
                                ", where a run prints one such line";
      return job_named(k) + " holds two runs: " + lines + ": the line that began the second run (" +
             quoted_markers(layout_.starts) + ") is lost or damaged, and the runs cannot be told apart";
    }
    return "";
  }

  // A NUL byte is no text: the file was written when a run or a copy
  // stopped (a crash leaves the blocks it had not written as NULs, at the
  // end of the file as anywhere), or was damaged later. From the part read
  // on, what stood there cannot be known, at the very end of the file too.
  std::string nul_byte() const {
    const std::size_t at = text_.find('\0', found_.begin);
    if (at == none) return "";
    return "line " + std::to_string(line_number(text_, at)) + ", in " + place_of(at) +
           " holds a NUL byte: the file is damaged there (a run or a copy that stopped), and what stood there "
           "cannot be known";
  }

  // A frequency calculation after the part read that shows no Hessian.
  std::string frequency_begun() const {
    const std::size_t at = printed_.first_holding(layout_.frequency_signs, found_.end, text_.size());
    if (at == none) return "";
    return "line " + std::to_string(line_number(text_, at)) + ", in " + place_of(at) +
           " begins a frequency calculation (" + quoted_marker(text_, at, layout_.frequency_signs) +
           ") and holds no line " + quoted_markers(layout_.frequency) +
           " after it: the calculation is cut, its Hessian's heading is damaged, or it printed no Hessian";
  }

  // Whether the k'th job (from 0) ends as its program ends a run. A format
  // without a closing line has every job closed.
  bool closed(std::size_t k) const {
    if (layout_.closing.empty()) return true;
    if (static_cast<int>(k) + 1 == found_.read) return !read_closings_.empty();
    const Job& job = found_.jobs[k];
    return printed_.first_holding(layout_.closing, job.begin, job.end) != none;
  }

  // What the first heading of layout.later_steps a line holds says of the
  // step it begins. A line that begins with the word the program's headings
  // begin with (layout.heading_word, in any case) and holds none of them is
  // the heading of a step the reader does not know, or one cut inside its
  // line, misspelt or damaged: it may give another state.
  StepKind kind_at(std::size_t line) const {
    const std::string_view held = text_.substr(line, next_line_start(text_, line) - line);
    for (const StepHeading& step : layout_.later_steps)
      if (find_marker(held, 0, step.marker) != none) return step.kind;
    return StepKind::may_give_a_state;
  }

  // Whether a line is a heading of the program's kind: it begins with the
  // word of its headings (layout.heading_word, in any case) and stands over
  // a rule of dashes, or ends the file (cut after it, or inside it: then a
  // start of the word will do).
  bool heading_of_program(std::size_t line) const {
    const std::string_view word = layout_.heading_word;
    const std::string_view held = without_blanks_around(rt::line_in_text(text_, line).chars);
    const std::string_view first = held.substr(0, held.find_first_of(" \t"));
    if (first.empty() || first.size() > word.size()) return false;
    std::size_t next = next_line_start(text_, line);
    const bool cut_inside = next == text_.size() && !text_.ends_with('\n');
    if (first.size() < word.size() && !cut_inside) return false;
    if (rt::to_lower(first) != rt::to_lower(word.substr(0, first.size()))) return false;
    while (next < text_.size() && without_blanks_around(rt::line_in_text(text_, next).chars).empty())
      next = next_line_start(text_, next);
    if (next == text_.size()) return true;
    const std::string_view below = without_blanks_around(rt::line_in_text(text_, next).chars);
    return next == next_line_start(text_, line) && below.find_first_not_of('-') == std::string_view::npos;
  }

  // The printed lines of text[from, to) that begin a step or stand between
  // steps (the headings of layout.later_steps, and those of the program's
  // heading word), in order.
  std::vector<std::size_t> step_headings(std::size_t from, std::size_t to) const {
    std::vector<std::size_t> found = printed_.holding_any(step_markers_, from, to);
    if (!layout_.heading_word.empty())
      for (std::size_t line = from; line < std::min(to, text_.size()); line = next_line_start(text_, line))
        if (heading_of_program(line) && !printed_.echoed(line)) found.push_back(line);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
  }

  // The first printed line of text[from, to) that begins a step of kind
  // (none: npos).
  std::size_t first_step(std::size_t from, std::size_t to, StepKind kind) const {
    for (const std::size_t line : step_headings(from, to))
      if (kind_at(line) == kind) return line;
    return none;
  }

  // The heading in text[from, to), which the file ends after (a job
  // without its closing line), that leaves the state in doubt: the first
  // that begins a step that may give another state; else the last heading
  // there, where it begins no step (the program reads the next step's
  // directives under it, as it does before a run ends): the file ends
  // before the next step shows its kind. none where neither.
  std::size_t doubtful_step(std::size_t from, std::size_t to) const {
    const std::vector<std::size_t> headings = step_headings(from, to);
    for (const std::size_t line : headings)
      if (kind_at(line) == StepKind::may_give_a_state) return line;
    if (!headings.empty() && kind_at(headings.back()) == StepKind::not_a_step) return headings.back();
    return none;
  }

  // A job after the one read that does not end as its program ends a run:
  // cut after its last line, it may have been the frequency job, unless its
  // headings show that it went on only to steps that give no frequencies.
  std::string later_job_cut() const {
    for (std::size_t k = static_cast<std::size_t>(found_.read); k < found_.jobs.size(); ++k) {
      if (closed(k)) continue;
      const Job& job = found_.jobs[k];
      const std::size_t step = first_step(job.begin, job.end, StepKind::may_give_a_state);
      if (step != none) return cut_message(k, step);
      if (first_step(job.begin, job.end, StepKind::no_frequencies) == none) return cut_message(k, none);
      if (const std::size_t between = doubtful_step(job.begin, job.end); between != none)
        return cut_message(k, between);
    }
    return "";
  }

  // The k'th job ends without its closing line and, at step (none: at no
  // heading that shows its kind), went on to a step that may give another
  // state.
  std::string cut_message(std::size_t k, std::size_t step) const {
    const Job& job = found_.jobs[k];
    const bool read = static_cast<int>(k) + 1 == found_.read;
    const std::size_t last = line_start(text_, job.end == 0 ? 0 : job.end - 1);
    const std::string which =
        read ? (several() ? ", the last that computed a Hessian," : "") : ", " + after_read() + ",";
    std::string why = job_named(k) + which + " ends without a line " + quoted_markers(layout_.closing) +
                      ", with which its program ends a run: it is cut after line " +
                      std::to_string(line_number(text_, last)) + " (" + quoted_line(text_, last) +
                      ") by a run or a copy that stopped";
    if (step == none)
      return why + ", and no heading of it shows what it was to compute: whether it was to give the state cannot "
                   "be told";
    if (kind_at(step) == StepKind::not_a_step)
      return why + ", after line " + std::to_string(line_number(text_, step)) + " (" + quoted_words(text_, step) +
             ") began to read the directives of " + (read ? "a later step of it" : "a step") +
             ", whose kind the file does not show: whether that step was to give the state cannot be told";
    return why + ", after line " + std::to_string(line_number(text_, step)) + " began " +
           (read ? "a later step of it" : "a step") + " that may give another state (" + quoted_words(text_, step) +
           "): whether that step was to give the state cannot be told";
  }

  std::string_view text_;
  const JobLayout& layout_;
  const PrintedLines& printed_;
  const FileJobs& found_;
  const Job& read_;
  // The lines of the job read that end a run.
  const std::vector<std::size_t> read_closings_;
  std::vector<std::string_view> step_markers_;
};

}  // namespace

namespace {

// The words of a line, a tab taken for a blank.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  rt::split_words(line, words);
  return words;
}

}  // namespace

std::vector<TextRange> lines_marked(std::string_view text, std::string_view marker) {
  std::vector<TextRange> lines;
  for (const std::size_t line : lines_holding(text, marker)) lines.push_back({line, next_line_start(text, line)});
  return lines;
}

std::vector<TextRange> blocks_between(std::string_view text, std::string_view begin, std::string_view end,
                                      int skipped, Heading heading) {
  std::vector<TextRange> blocks;
  for (const std::size_t line : lines_holding(text, begin)) {
    if (!blocks.empty() && line < blocks.back().end) continue;
    if (heading == Heading::alone && words_of(rt::line_in_text(text, line).chars) != words_of(begin)) continue;
    std::size_t from = next_line_start(text, line);
    for (int k = 0; k < skipped; ++k) from = next_line_start(text, from);
    const std::size_t hit = find_marker(text, from, end);
    blocks.push_back({line, hit == none ? next_line_start(text, line) : next_line_start(text, hit)});
  }
  return blocks;
}

namespace {

// What was found in the texts looked over, by their serial numbers and the
// layout they were looked over with. A few files are read per run; the
// oldest entries go first.
class KeptJobs {
public:
  const FileJobs* find(std::uint64_t serial, const JobLayout* layout) const {
    for (const Entry& e : entries_)
      if (e.serial == serial && e.layout == layout) return &e.jobs;
    return nullptr;
  }
  const FileJobs& add(std::uint64_t serial, const JobLayout* layout, FileJobs jobs) {
    if (entries_.size() >= capacity) entries_.erase(entries_.begin());
    entries_.push_back({serial, layout, std::move(jobs)});
    return entries_.back().jobs;
  }

private:
  static constexpr std::size_t capacity = 16;
  struct Entry {
    std::uint64_t serial;
    const JobLayout* layout;
    FileJobs jobs;
  };
  std::vector<Entry> entries_;
};

KeptJobs& kept_jobs() {
  static KeptJobs kept;
  return kept;
}

}  // namespace

namespace {

// The file lacks its program's closing line: its last line that is not
// blank, for the warning.
void mark_unclosed(std::string_view text, FileJobs& result) {
  result.unclosed = true;
  std::size_t last = text.size();
  while (last > 0) {
    last = line_start(text, last - 1);
    if (!rt::trim(rt::line_in_text(text, last).chars).empty()) break;
  }
  result.last_line = line_number(text, last);
  result.last_text = quoted_words(text, last);
}

}  // namespace

FileJobs find_jobs(std::string_view text, const JobLayout& layout) {
  FileJobs result;
  const PrintedLines printed(text, layout);
  // The first job begins at the top of the file, with the lines above its
  // own marker; each later marker begins the next job.
  std::vector<std::size_t> markers = printed.holding_any(layout.starts);
  if (layout.beginning_lines > 0) markers = first_of_each_beginning(text, markers, layout.beginning_lines);
  std::vector<std::size_t> begins{0};
  // Lines above the first marker that a run prints only after its beginning
  // (its end, its Hessian, a line it prints once, a frequency sign) are a
  // run whose own beginning line is lost: a job of its own, so that the
  // marker that stands begins the next one.
  bool run_above = false;
  if (!markers.empty() && markers.front() > 0)
    for (const std::span<const std::string_view> lines :
         {layout.closing, layout.frequency, layout.once, layout.frequency_signs})
      run_above = run_above || printed.first_holding(lines, 0, markers.front()) != none;
  if (!markers.empty()) begins.insert(begins.end(), markers.begin() + (run_above ? 0 : 1), markers.end());
  std::vector<std::size_t> ends(begins.begin() + 1, begins.end());
  ends.push_back(text.size());
  // The lines are counted (for the messages that name the jobs) only in a
  // file of several jobs.
  std::vector<std::size_t> marks = begins;
  if (begins.size() > 1) marks.insert(marks.end(), ends.begin(), ends.end());
  std::sort(marks.begin(), marks.end());
  const std::vector<int> numbers = begins.size() > 1 ? line_numbers(text, marks) : std::vector<int>{1};
  const auto line_of = [&](std::size_t at) {
    const auto k = static_cast<std::size_t>(std::lower_bound(marks.begin(), marks.end(), at) - marks.begin());
    return k < numbers.size() ? numbers[k] : 0;
  };

  const std::vector<std::size_t> hessians = printed.holding_any(layout.frequency);
  std::size_t last_hessian = none;
  for (std::size_t k = 0; k < begins.size(); ++k) {
    Job job;
    job.begin = begins[k];
    job.end = ends[k];
    job.first_line = line_of(job.begin);
    // The line before the next job's first (or the file's last line).
    if (begins.size() > 1)
      job.last_line = line_of(job.end) - (job.end == text.size() && !text.empty() && text.back() != '\n' ? 0 : 1);
    const auto in_job = std::lower_bound(hessians.begin(), hessians.end(), job.begin);
    job.frequency = in_job != hessians.end() && *in_job < job.end;
    if (job.frequency) {
      result.read = static_cast<int>(k) + 1;
      last_hessian = *(std::lower_bound(hessians.begin(), hessians.end(), job.end) - 1);
    }
    result.jobs.push_back(job);
  }

  result.begin = 0;
  result.end = text.size();
  if (result.read == 0) {
    // The whole file is read: a NUL byte anywhere in it is damage.
    if (const std::size_t at = text.find('\0'); at != none)
      result.refusal = "line " + std::to_string(line_number(text, at)) +
                       " holds a NUL byte: the file is damaged there (a run or a copy that stopped), and what stood "
                       "there cannot be known";
    // A run cut before its frequency section (a Gaussian log, whose Hessian
    // its checkpoint file holds) says so when its state is read.
    if (result.refusal.empty() && result.jobs.size() == 1 && !layout.closing.empty() &&
        printed.first_holding(layout.closing, 0, text.size()) == none)
      mark_unclosed(text, result);
    return result;
  }
  const Job& job = result.jobs[static_cast<std::size_t>(result.read) - 1];
  result.begin = layout.step_begins != nullptr ? layout.step_begins(text, job.begin, last_hessian) : job.begin;
  result.end = job.end;
  if (!layout.part_end.empty()) {
    const std::vector<std::size_t> ends_of_step = lines_holding(text, layout.part_end, last_hessian, job.end);
    if (!ends_of_step.empty()) result.end = next_line_start(text, ends_of_step.front());
  }
  const Doubts doubts(text, layout, printed, result);
  result.refusal = doubts.refusal();
  if (result.refusal.empty()) result.cut = doubts.read_job_cut();
  if (result.refusal.empty() && result.cut.empty() && doubts.unclosed()) mark_unclosed(text, result);
  return result;
}

FileJobs jobs_of(int unit, const JobLayout& layout) {
  const std::uint64_t serial = rt::text_serial(unit);
  if (const FileJobs* kept = kept_jobs().find(serial, &layout)) return *kept;
  rt::rewind(unit);
  return kept_jobs().add(serial, &layout, find_jobs(rt::text_ahead(unit), layout));
}

std::string listed_jobs(const FileJobs& found) {
  // A file of thousands of jobs (a loop that appended its runs) is named by
  // its first and last jobs: the message stays a line.
  constexpr std::size_t shown_at_each_end = 3;
  const std::size_t count = found.jobs.size();
  std::string listed;
  for (std::size_t k = 0; k < count; ++k) {
    if (count > 2 * shown_at_each_end + 1 && k == shown_at_each_end) {
      listed += "; " + std::to_string(count - 2 * shown_at_each_end) + " jobs more";
      k = count - shown_at_each_end - 1;
      continue;
    }
    const Job& job = found.jobs[k];
    listed += (k == 0 ? "job " : "; job ") + std::to_string(k + 1) + ": lines " + std::to_string(job.first_line) +
              "-" + std::to_string(job.last_line);
  }
  return listed;
}

std::string refusal_message(const FileJobs& found, std::string_view file) {
  return refusal_message(found, file, found.refusal);
}

std::string refusal_message(const FileJobs& found, std::string_view file, std::string_view why) {
  std::string message = "Error! The frequency file " + std::string(file);
  if (found.jobs.size() > 1)
    message += " holds " + std::to_string(found.jobs.size()) + " jobs (" + listed_jobs(found) + ")";
  return message + ": " + std::string(why) + ".";
}

std::string unclosed_warning(const FileJobs& found, std::string_view file) {
  const std::string ends = "Warning! The frequency file " + std::string(file) +
                           " ends without its program's closing line, at line " + std::to_string(found.last_line) +
                           " (" + found.last_text + ")";
  // Only a Gaussian log, whose Hessian is in its checkpoint file, is read
  // without a frequency section of its own.
  if (found.read == 0)
    return ends + ", before its frequency section: the state is read from the geometry and masses it holds, whole, "
                  "and the Hessian of its checkpoint file.";
  return ends + ": the state is read from its frequency step, whose geometry, masses and Hessian the file holds whole.";
}

void read_state_job(int unit, const JobLayout& layout, std::string_view fname) {
  // A format whose files hold one job is read whole, if it holds no NUL
  // byte.
  const FileJobs jobs = jobs_of(unit, layout);
  if (!jobs.refusal.empty()) {
    rt::write_line(rt::stdout_unit, refusal_message(jobs, rt::trim(fname)));
    rt::write_line(rt::stdout_unit, state_job_remedy);
    rt::error_exit(rt::exit_data_error);
  }
  rt::read_part(unit, jobs.begin, jobs.end);
}

}  // namespace lib::qm
