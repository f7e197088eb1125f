// Runs a program as a subprocess (no shell) and collects what it printed.
#pragma once

#include <string>
#include <vector>

namespace test_support {

struct ProcessResult {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// Runs program with args in working directory dir (empty: the current one),
// feeding stdin_text on its standard input.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const std::string& dir = "", const std::string& stdin_text = "");

}  // namespace test_support
