// The one entry wrapper of every program of the suite.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace rt {

// Runs body with the command-line arguments (without the program name).
// Catches rt::Termination and any other exception, prints the termination's
// message on standard error, flushes standard output, closes every open unit
// in ascending unit order (a result file still being written is discarded
// unless the program ends with status 0) and returns the exit status.
int run_main(int argc, char** argv, const std::function<void(const std::vector<std::string>&)>& body);

}  // namespace rt
