// A run's inputs kept apart from its outputs. Before a program opens its
// first output it hands every file the run will read (named on the command
// line, in an input group, answered on standard input, or implied, such as
// a Gaussian log's checkpoint file) and every file it will write (reports
// and logs, result files, visualisation files) to
// require_inputs_apart_from_outputs, which stops the run when one file is
// both: an output would destroy the input before, or after, it is read.
#pragma once

#include <string>
#include <vector>

namespace rt {

// A file and what named it: for an input the key ("ffreq(1)"), the argument
// ("The input file") or the question; for an output the key that names it,
// or nothing for a fixed name.
struct NamedFile {
  std::string what;
  std::string path;
  // For an output: whether it is a result file that every run with these
  // keys writes, which takes its place at the run's commit. Reports and
  // logs (checked as they are opened) and result files that only some runs
  // write are outputs of no such certainty.
  bool result = true;
};

// Standard input as an input of the run: the file it was redirected from,
// when it was.
inline constexpr const char* standard_input_path = "/dev/stdin";

// True when both names lead to one file: when both exist, by the device and
// inode that std::filesystem::equivalent compares (links and "./" spellings
// lead to the file they name); else by the directory and name each leads to
// (symbolic links followed as far as they go), so that an output that does
// not exist yet is found too.
bool same_file(const std::string& a, const std::string& b);

// Every input against every output (blank names are passed over). The first
// input that is the same file as an output stops the run before anything is
// written: a message on standard output names what named the input, the
// input and the output, and the program ends with status 1. Then every
// output against the others: two that are one file (a result, or the
// report, under the name of another) would leave one of them lost, and the
// first such pair stops the run in the same way, naming both. Then each
// result file (NamedFile::result) is looked at as its commit will look at
// it (the commit's own rule, detail::refusal_of, on what stands under its
// name now): one that could not take its place there ends the run with a
// run-time error (status 2) before its work, in the commit's words and
// saying so ("cannot write file 'r.dat': it belongs to another user, in a
// folder that others may write; this run stops here, before its work
// (remove or rename it, or run in a folder of your own)").
void require_inputs_apart_from_outputs(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs);

// Whether a missing input is refused with the others, or left to the
// program's reader, whose own stop names it ("Sorry, there is no file").
enum class MissingInputs { refused, left_to_reader };

// Every input (blank names are passed over) can be opened for reading, by
// the rule of rt::open_read (a regular file): the first that cannot ends
// the run with a run-time error (exit 2) that names what named it, the file
// and what it is ("ffreq(2), the frequency file of state 2, names 'b.out',
// which cannot be opened for reading: No such file or directory"; "...: it
// is a directory"; "...: Permission denied"), before anything is read or
// written. Programs call it before they open a report or a log.
void require_openable_inputs(const std::vector<NamedFile>& inputs,
                             MissingInputs missing = MissingInputs::refused);

}  // namespace rt
