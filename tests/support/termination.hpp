// Looking at how a routine ends, without ending the test process.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "rt/stop.hpp"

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

// Runs f, expects it to end with a run-time error (exit 2) and returns the
// error's text.
template <class F>
std::string runtime_error_text(F&& f) {
  try {
    f();
  } catch (const rt::Termination& t) {
    EXPECT_EQ(t.status(), rt::exit_runtime_error);
    return t.text();
  }
  ADD_FAILURE() << "no run-time error";
  return {};
}

}  // namespace test_support
