// What the tests of the numerical-frequency tools share: how a routine that
// may end the program ended, with what it printed.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "termination.hpp"

namespace numfreq_test {

struct Ending {
  int status = -1;  // -1: the routine returned
  std::string printed;
};

template <class F>
Ending ending_of(F&& f) {
  testing::internal::CaptureStdout();
  const int status = test_support::termination_status(f);
  std::fflush(stdout);
  return {status, testing::internal::GetCapturedStdout()};
}

}  // namespace numfreq_test
