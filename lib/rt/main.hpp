// The one entry wrapper of every program of the suite.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace rt {

// A file-size limit (ulimit -f, as batch systems set it) becomes a write
// error like a full disk: the write that would pass it fails, and the run
// ends as on any failed write. run_main does this; a program that
// starts a library which writes files of its own before run_main (the MPI
// library's start-up files) calls it before that start.
void fail_writes_past_file_size_limit();

// Runs body with the command-line arguments (without the program name).
// The run's temporaries are removed on SIGTERM, SIGINT and SIGHUP
// (rt/temporaries.hpp), SIGXFSZ is ignored (a file-size limit fails the
// write, as a full disk does), and its result files are committed together
// when body returns (one rt::FileGroup for the run), once every report and
// log holds what the run wrote into it: a run that stops anywhere leaves
// every earlier result as it was, and one whose report cannot be written
// ends with status 2. Catches rt::Termination and any
// other exception, prints the termination's message on standard error,
// flushes standard output, closes every open unit in ascending unit order
// (result files not committed are discarded) and returns the exit status.
int run_main(int argc, char** argv, const std::function<void(const std::vector<std::string>&)>& body);

}  // namespace rt
