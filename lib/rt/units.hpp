// Numbered units: the connections between a program and its text files.
// A unit is opened by the routine that uses it and closed before that routine
// returns; the report and log units stay open for the whole run and are closed
// by rt::run_main. Units 5, 6 and 0 are standard input, output and error.
//
// A file is read one line (record) at a time. The position is always between
// two lines: reading moves past a line, rewind goes before the first line,
// backspace goes before the line just passed. After a read has failed at the
// end of the file, one backspace leaves the unit after the last line and a
// second one goes before it, as a Fortran unit behaves.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

inline constexpr int stdin_unit = 5;
inline constexpr int stdout_unit = 6;
inline constexpr int stderr_unit = 0;

enum class WriteMode {
  // Result files: written under a temporary name in the same directory and
  // renamed over the final name when the unit is closed, so a reader never sees
  // half a file and a failed run leaves the previous file as it was.
  atomic,
  // Reports and logs: created or emptied at once and written as the run goes,
  // so what was written before a stop stays in the file.
  replace,
  // Written at the end of an existing file (created when missing).
  append,
};

// The smallest unit number from 100 upward that is not open. It is not
// reserved: open it right away.
int get_free_fid();

// Opens an existing regular file for reading; a missing or unreadable file,
// and anything that is not a regular file (a directory, a device such as
// /dev/zero, a pipe), is a run-time error (exit 2). The file is never
// created.
void open_read(int unit, const std::string& path);
// The same, returning false instead of ending the program.
bool try_open_read(int unit, const std::string& path);
// Opens a file for writing; failure is a run-time error (exit 2).
void open_write(int unit, const std::string& path, WriteMode mode = WriteMode::atomic);
bool try_open_write(int unit, const std::string& path, WriteMode mode = WriteMode::atomic);

// Result files that belong together, such as a result file and its
// companions. Each member is written under a temporary name like any atomic
// file; commit closes them all and, only when every one of them was written
// in full, renames them into place one after the other. A failure while any
// member is written therefore leaves every earlier file of the group as it
// was, and a group that goes out of scope uncommitted (a run that stops)
// discards its members.
class FileGroup {
public:
  FileGroup() = default;
  ~FileGroup();
  FileGroup(const FileGroup&) = delete;
  FileGroup& operator=(const FileGroup&) = delete;

  // Opens path for writing on the first free unit and returns the unit.
  int open(const std::string& path);
  // A member that could not be written is a run-time error (exit 2), with
  // no member renamed.
  void commit();

private:
  std::vector<int> units_;
};

bool is_open(int unit);
// The path the unit was opened with (empty for an unopened unit).
std::string unit_path(int unit);
// Closes the unit; an atomic result file is renamed into place. Closing a unit
// that is not open does nothing.
void close(int unit);
// Closes the unit and deletes its file (for an atomic file: the temporary).
void close_and_delete(int unit);
// Closes every open unit in ascending order. Atomic files are committed when
// commit is true and discarded otherwise. Standard streams are flushed.
void close_all(bool commit);

// Reads the next line whole, without its line end (a CR before the LF is
// dropped, and a last line without a line end still counts). Returns false at
// the end of the file or on a read error, leaving line as it was.
bool read_record(int unit, std::string& line);
// Reads the next line cut or padded with blanks to len characters (the rest
// of a longer line is skipped, never held in memory). On failure buf is left
// as it was.
bool read_line(int unit, std::string& buf, std::size_t len);
// Moves past the next line without keeping any of it; length is the line's
// length without its line end. False at the end of the file.
bool skip_record(int unit, std::size_t& length);
void rewind(int unit);
void backspace(int unit);
// True when the last read of the unit failed at the end of the file.
bool at_end_of_file(int unit);
// The number of lines before the unit's position (0 before the first line).
std::size_t line_position(int unit);

// Writes text without ending the line (a record in progress).
void write_text(int unit, std::string_view text);
// Writes text and ends the line.
void write_line(int unit, std::string_view text);
void flush(int unit);

}  // namespace rt
