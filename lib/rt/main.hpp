// The one entry wrapper of every program of the suite.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// What a program says about itself when asked (-h or --help): its name, a
// few lines on what it reads and writes and where the README describes it,
// and, for a program that reads its input from standard input, what it
// reads there ("the groups &control, &calmodes, &inputfile and
// &outputfile"), or nothing.
struct Usage {
  std::string_view program;
  std::string_view text;
  std::string_view standard_input = {};
};

// Whether the command line asks for help: an argument "-h" or "--help".
// Then the usage goes to standard output, and the program ends with status
// 0 without reading or writing anything else; a process that a launcher
// started as a later rank of several (mpirun -n 4 corvane --help) ends so
// without a word, so that the usage comes once. run_main does this; a
// program that starts a library before run_main (the MPI library) asks
// first, so that help needs no launcher.
bool answer_help(int argc, char** argv, const Usage& usage);

// A program that reads its input from standard input says so on standard
// error when standard input is a terminal, where it would otherwise wait
// without a word. run_main does this.
void note_terminal_input(const Usage& usage);

// A file-size limit (ulimit -f, as batch systems set it) becomes a write
// error like a full disk: the write that would pass it fails, and the run
// ends as on any failed write. run_main does this; a program that
// starts a library which writes files of its own before run_main (the MPI
// library's start-up files) calls it before that start.
void fail_writes_past_file_size_limit();

// Every program starts with its standard input, output and error open: a
// descriptor 0, 1 or 2 that the program's starter left closed (kvx kvx.inp
// >&-) is opened on /dev/null, so that the first file the program opens
// does not take that number and receive what is written to the closed
// stream (kvx's messages in kvx.out). run_main does this first; a program
// that starts a library before run_main (the MPI library) calls it before
// that start. Where /dev/null cannot be opened the program ends at once
// with status 2.
void open_standard_descriptors();

// Runs body with the command-line arguments (without the program name).
// The run's temporaries are removed on SIGTERM, SIGINT and SIGHUP
// (rt/temporaries.hpp), SIGXFSZ is ignored (a file-size limit fails the
// write, as a full disk does), and its result files are committed together
// when body returns (one rt::FileGroup for the run), once every report and
// log holds what the run wrote into it: a run that stops anywhere leaves
// every earlier result as it was, and one whose report cannot be written
// ends with status 2. Catches rt::Termination and any
// other exception, prints the termination's message on standard error
// (its characters that do not show written as rt::shown writes them),
// flushes standard output, closes every open unit in ascending unit order
// (result files not committed are discarded) and returns the exit status.
int run_main(int argc, char** argv, const std::function<void(const std::vector<std::string>&)>& body);
// The same for a program of the suite: help when asked (answer_help), and
// the note on input from a terminal (note_terminal_input), before body.
int run_main(int argc, char** argv, const Usage& usage,
             const std::function<void(const std::vector<std::string>&)>& body);

}  // namespace rt
