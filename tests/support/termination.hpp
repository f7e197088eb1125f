// Looking at how a routine ends, without ending the test process.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace test_support {

// Runs f and returns the exit status of the termination it ends with (-1 when
// it returns normally).
template <class F>
int termination_status(F&& f) {
  try {
    f();
  } catch (const rt::Termination& t) {
    return t.status();
  }
  return -1;
}

// Runs f, expects it to end with a termination of the given exit status and
// returns the termination's text.
template <class F>
std::string termination_text(int status, F&& f) {
  try {
    f();
  } catch (const rt::Termination& t) {
    EXPECT_EQ(t.status(), status);
    return t.text();
  }
  ADD_FAILURE() << "no termination";
  return {};
}

// Runs f, expects it to end with a run-time error (exit 2) and returns the
// error's text.
template <class F>
std::string runtime_error_text(F&& f) {
  return termination_text(rt::exit_runtime_error, std::forward<F>(f));
}

// Runs f with standard output captured; returns what it printed and the exit
// status of the termination it ended with (-1 when it returned).
template <class F>
std::pair<std::string, int> printed_and_status(F&& f) {
  int status = -1;
  testing::internal::CaptureStdout();
  try {
    f();
  } catch (const rt::Termination& t) {
    status = t.status();
  }
  rt::flush(rt::stdout_unit);
  return {testing::internal::GetCapturedStdout(), status};
}

}  // namespace test_support
