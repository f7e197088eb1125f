// Progress of a long run on standard error: how many of the run's product
// states have their rows in the stick files, on rank 0 alone, so that a run
// that writes for minutes does not look stalled. A run that ends within a
// few seconds says nothing; the result files and the log never hold these
// lines.
#pragma once

#include <chrono>
#include <cstdint>

namespace corvane {

class Progress {
public:
  using Clock = std::chrono::steady_clock;

  // The first line comes once the enumeration has run this long, the next
  // ones at this interval.
  static constexpr std::chrono::seconds first_report{3};
  static constexpr std::chrono::seconds report_interval{10};

  // total: the product states of both transition types.
  Progress(std::int64_t total, Clock::time_point start) : total_(total), start_(start), next_(start + first_report) {}

  // count more product states have their rows written; a line when it is
  // time for one (the last block leaves it to the closing line). One clock
  // reading per block of product states.
  void written(std::int64_t count) {
    done_ += count;
    if (done_ >= total_) return;
    const Clock::time_point now = Clock::now();
    if (now < next_) return;
    report(now);
    next_ = now + report_interval;
  }

  // The closing line, where the run said anything before or has run for
  // longer than first_report.
  void finish() const;

private:
  void report(Clock::time_point now);

  std::int64_t total_;
  std::int64_t done_ = 0;
  Clock::time_point start_;
  Clock::time_point next_;
  bool reported_ = false;
};

}  // namespace corvane
