// The module file: whole-file operations. Each routine opens its files
// itself and closes them before it returns, except read_block_data, which
// reads from a unit its caller opened and positioned.
//
// File names are texts whose trailing blanks are not part of the name; only
// "/" separates directories (a backslash is an ordinary character). Nothing
// here goes through a command shell: moves, copies, directories and listings
// are done in the process, and a script is run with an argument vector.
#pragma once

#include <string>
#include <string_view>

#include "file/line_search.hpp"
#include "rt/array.hpp"

namespace file {

// The same function as lib::search_word_free.
using lib::search_word_free;

// Reads the first nline lines of the existing file into lines(1..nline), each
// cut or padded to len characters. A missing file or fewer lines is a
// run-time error (exit 2).
void read_lines(std::string_view file1, int nline, rt::View<std::string, 1> lines, std::size_t len);

// Reads the n x n matrix printed in blocks of at most m columns from the
// current position of fid: per block a header line, skipped, then n rows
// "label a(i,jb) ... a(i,je)" read in free format (a row may run on over
// further lines). The unit is left after the last row of the last block. A
// value that is not a number or an early end of file is a run-time error
// (exit 2), and so is m < 1. When what (the matrix, as the caller names it:
// file and heading) is given, the message names it with the block and row
// where the reading failed.
void read_block_data(int fid, int n, rt::View<double, 2> a, int m, std::string_view what = "");

// The number of lines of the file, blank lines included. A file that cannot
// be opened prints " Error in opening file '<name>' in function
// num_file_lines, stop!" on standard output and exits with status 1.
int num_file_lines(std::string_view fname);

// The number of lines that hold all of word; -1 when the file cannot be
// opened (nothing is printed).
int num_file_lines_word(std::string_view fname, std::string_view word);

// The length of the longest line of the file. When the file cannot be
// opened the length is unknown (negative): two lines are printed and 132 is
// returned.
int num_file_recl(std::string_view fname);

// Path pieces. The argument is left-adjusted and trimmed first; the result
// has the argument's length, padded with blanks.
// Before the last "/"; blank without "/" or when the only "/" stands first.
std::string name_dir(std::string_view name);
// After the last "/"; the whole name without "/".
std::string name_base(std::string_view name);
// The base name without its last "." and what follows.
std::string name_main(std::string_view fname);
// After the last "." of the base name; blank when it holds no ".".
std::string name_ext(std::string_view fname);

// fname2 becomes a byte-for-byte copy of fname1. A source that cannot be
// opened or read, or a target that cannot be written, is a run-time error
// (exit 2) naming the file; the target is then left as it was, never half
// written.
void copy(std::string_view fname1, std::string_view fname2);
void cp(std::string_view fname1, std::string_view fname2);

// file2 receives the lines of file1, each written as exactly 500 characters.
// A file1 without lines leaves file2 untouched; a missing file1 stops as
// num_file_lines does.
void copy_old(std::string_view file1, std::string_view file2);

// Removes the existing file; a missing file is a run-time error (exit 2).
// (The trailing underscore only keeps the name clear of the C++ keyword.)
void delete_(std::string_view file1);

// Moves a into the directory dir when dir is one, or renames it to dir.
// How the move ends is not reported.
void mv(std::string_view a, std::string_view dir);
// Runs the script file1 with sh and waits for it. A script that cannot be
// started, or a status 126 or 127 (sh could not find or run it), is a
// run-time error (exit 2); any other status is not reported.
void sh(std::string_view file1);
// Creates the directory with any missing parents; how it ends is not
// reported.
void mkdir(std::string_view dir);
// The number of entries of the listing of file1 that are not directories: in
// a directory, its files; a plain file counts as 1; a pattern with * ? or
// [...] in its last part counts the matching files; a blank name lists the
// working directory. Hidden files (names starting with ".") are not listed.
int nfile_dir(std::string_view file1);

// The id of the running process.
int get_pid();
// path (its length kept) receives the directory of the running program's
// executable. Without /proc this is a run-time error (exit 2).
void get_exe_dir(std::string& path);

}  // namespace file
