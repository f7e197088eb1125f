#include "qm/jobs.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "file/line_search.hpp"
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

// The starts of the lines of text[from, to) that hold marker, in order
// (lib::find_marker passes over a Hessian of many megabytes at the speed of
// memory).
std::vector<std::size_t> lines_holding(std::string_view text, std::string_view marker, std::size_t from = 0,
                                       std::size_t to = none) {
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

std::vector<std::size_t> lines_holding_any(std::string_view text, std::span<const std::string_view> markers) {
  std::vector<std::size_t> found;
  for (const std::string_view marker : markers) {
    const std::vector<std::size_t> more = lines_holding(text, marker);
    found.insert(found.end(), more.begin(), more.end());
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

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

FileJobs find_jobs(std::string_view text, const JobLayout& layout) {
  FileJobs result;
  // The first job begins at the top of the file, with the lines above its
  // own marker; each later marker begins the next job.
  const std::vector<std::size_t> markers = lines_holding_any(text, layout.starts);
  std::vector<std::size_t> begins{0};
  if (markers.size() > 1) begins.insert(begins.end(), markers.begin() + 1, markers.end());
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

  const std::vector<std::size_t> hessians = lines_holding_any(text, layout.frequency);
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
  if (result.read == 0) return result;
  const Job& job = result.jobs[static_cast<std::size_t>(result.read) - 1];
  result.begin = job.begin;
  result.end = job.end;
  if (!layout.geometry.empty()) {
    const std::vector<std::size_t> geometries = lines_holding(text, layout.geometry, job.begin, last_hessian);
    if (!geometries.empty()) result.begin = geometries.back();
  }
  if (!layout.part_end.empty()) {
    const std::vector<std::size_t> ends_of_step = lines_holding(text, layout.part_end, last_hessian, job.end);
    if (!ends_of_step.empty()) result.end = next_line_start(text, ends_of_step.front());
  }
  return result;
}

FileJobs jobs_of(int unit, const JobLayout& layout) {
  const std::uint64_t serial = rt::text_serial(unit);
  if (const FileJobs* kept = kept_jobs().find(serial, &layout)) return *kept;
  rt::rewind(unit);
  return kept_jobs().add(serial, &layout, find_jobs(rt::text_ahead(unit), layout));
}

void read_state_job(int unit, const JobLayout& layout) {
  // A format whose files hold one job is read whole.
  if (layout.starts.empty() && layout.frequency.empty()) return;
  const FileJobs jobs = jobs_of(unit, layout);
  rt::read_part(unit, jobs.begin, jobs.end);
}

}  // namespace lib::qm
