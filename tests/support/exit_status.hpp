// How a program that a test ran ended, as an assertion whose failure says
// why: the status or the signal, and everything the program printed on
// standard output and standard error. A job of several ranks that stops
// prints its own message (a corvane rank's refusal) on standard output and
// the launcher's banner on standard error; the failure shows both.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "process.hpp"

namespace test_support {

// Passes when r ended with exit status status.
inline ::testing::AssertionResult exited_with(const ProcessResult& r, int status) {
  if (r.status == status) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure();
  if (r.signal != 0)
    failure << "the program was ended by signal " << r.signal;
  else
    failure << "the program ended with status " << r.status;
  return failure << ", not " << status << "\n--- standard output ---\n"
                 << r.out << "\n--- standard error ---\n"
                 << r.err;
}

}  // namespace test_support
