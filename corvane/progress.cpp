/*
 * Words the progress lines on standard error: written() in the header decides when report is due,
 * and finish closes the series from the total and the start time.
 */
#include "corvane/progress.hpp"

#include <cstdio>
#include <string>

namespace corvane {

namespace {

// The cast cuts toward zero: 3.9 s shows as 3.
long whole_seconds(Progress::Clock::duration d) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(d).count());
}

}  // namespace

void Progress::report(Clock::time_point now) {
  // A total of 0 counts as 100 %, which avoids dividing by zero.
  const double percent = total_ > 0 ? 100.0 * static_cast<double>(done_) / static_cast<double>(total_) : 100.0;
  std::fprintf(stderr, "corvane: %lld of %lld product states written (%.0f %%) after %ld s\n",
               static_cast<long long>(done_), static_cast<long long>(total_), percent, whole_seconds(now - start_));
  std::fflush(stderr);
  reported_ = true;
}

void Progress::finish() const {
  const Clock::time_point now = Clock::now();
  if (!reported_ && now - start_ < first_report) return;
  std::fprintf(stderr, "corvane: all %lld product states written after %ld s\n", static_cast<long long>(total_),
               whole_seconds(now - start_));
  std::fflush(stderr);
}

}  // namespace corvane
