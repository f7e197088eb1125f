// Numbered units: the connections between a program and its text files.
// A unit is opened by the routine that uses it and closed before that routine
// returns; the report and log units stay open for the whole run and are closed
// by rt::run_main. Units 5, 6 and 0 are standard input, output and error.
//
// A file is read one line (record) at a time. The position is always between
// two lines: reading moves past a line, rewind goes before the first line,
// backspace goes before the line just passed. An input file is read into
// memory whole when its unit is opened (a file opened again unchanged is not
// read again; a unit may instead read it as its reads go on, see Loading)
// and lines are found in it directly, so rewinding, stepping back
// and searching cost no file access. After a read has failed
// at the end of the file, one backspace leaves the unit after the last line
// and a second one goes before it, as a Fortran unit behaves.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rt/temporaries.hpp"

namespace rt {

inline constexpr int stdin_unit = 5;
inline constexpr int stdout_unit = 6;
inline constexpr int stderr_unit = 0;

enum class WriteMode {
  // Result files: written into a temporary in the same folder (an unnamed
  // file where the file system makes one, else a hidden one, see
  // detail::Temporary) that takes the final name when the unit is closed
  // (in a run of rt::run_main: when the run is complete, see FileGroup), so
  // a reader never sees half a file and a failed run leaves the previous
  // file as it was.
  atomic,
  // Reports and logs: created or emptied at once and written as the run goes,
  // so what was written before a stop stays in the file. Only a regular
  // file is opened so, never through a symbolic link, and in a folder that
  // others may write (/tmp, a group's shared or drop folder, a folder of
  // mode 0777) only a file of this user's own with no other name: anything
  // else under the name is refused (a run-time error) before a byte is
  // written.
  replace,
  // Written at the end of an existing file (created when missing), opened
  // as a report is.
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
// Whether open_read would open path, looked at without reading it: false,
// with the cause in why, for a missing or unreadable file ("No such file or
// directory", "Permission denied") and for what is no regular file ("it is
// a directory", "it is not a regular file").
bool can_open_read(const std::string& path, std::string& why);
// How the tabs of an input file read: as written, or each as one blank (a
// reader that splits words on blanks and finds markers with their blanks
// ignored then reads a table written with tabs as the same table written
// with blanks; every character keeps its place in the line). Either way a
// row read by fixed columns takes its line as written, with each tab at its
// columns (read_record_in_columns).
enum class Tabs { as_written, as_blanks };
void open_read(int unit, const std::string& path, Tabs tabs);
bool try_open_read(int unit, const std::string& path, Tabs tabs);
// How much of an input file a unit holds. whole: the file is read into
// memory when the unit opens (and kept for the next opening of the same
// unchanged file). as_read: the unit reads the file as its reads go on, a
// stretch at a time, into address space set aside for the whole file that
// takes memory only as it is filled, and holds no more than they have
// reached: a table at the head of a large file costs the memory of the head
// alone. Lines, rewind, backspace and line positions work alike;
// text_ahead (and so a search over the rest of the file) takes the rest in.
// Its content is the file as long as it was when the unit opened, read as
// written (tabs too); a read error later is a run-time error naming the
// file.
enum class Loading { whole, as_read };
void open_read(int unit, const std::string& path, Loading how);
// Input files are kept in memory once read, so that a file opened again
// unchanged is not read again (readers open their file anew for each
// quantity). A run lets them go once it has read what it needs.
void release_read_files();
// Opens a file for writing; failure is a run-time error (exit 2).
void open_write(int unit, const std::string& path, WriteMode mode = WriteMode::atomic);
bool try_open_write(int unit, const std::string& path, WriteMode mode = WriteMode::atomic);

namespace detail {
struct GroupAccess;
// Where a result file's data wait until the file takes its place. Where the
// file system makes unnamed files (O_TMPFILE: ext4, xfs, btrfs, tmpfs) the
// data go into one in the result's folder, which only the commit gives a
// name, so that no end of the run leaves it behind: the result's own name
// where none stood, else a hidden one for the instant before it changes
// places with the earlier file. Elsewhere it is a hidden file from the
// start. A hidden name (".name.kvxtmp." and 12 letters or digits) is
// entered, before it is made, in the table that the signal handler clears
// and in the record of its folder that proves it the run's own
// (rt/temporaries.hpp). Either way the file is known by its identity, and
// nothing else under its name is ever put in place or removed.
// The file is held open until it takes its place or goes, so that no other
// file can get its inode meanwhile and pass for it. A result file that the
// process could not hold open (see FileGroup) waits as its text in memory
// instead, and gets its file at the commit.
struct Temporary {
  int fd = -1;           // held open until the commit or the discard
  std::string path;      // the hidden name, once there is one
  TemporaryEntry entry;  // the hidden name in the table of temporaries
  std::uint64_t device = 0, inode = 0;
  bool made_unnamed = false;  // an O_TMPFILE file: no name but the commit's
  bool in_memory = false;     // no file yet: its text waits in held_text
  std::string held_text;
};
// Earlier results that a commit replaced, held until the holder goes, so
// that the freeing of their blocks falls after the commit: by descriptors,
// and beyond the descriptors the process may hold, by a mapping of their
// first page, which holds a file as a descriptor does.
struct EarlierFiles {
  std::vector<int> fds;
  std::vector<std::pair<void*, std::size_t>> stretches;  // of address space, for the pages
  std::size_t pages_left = 0;                            // in the last stretch
  EarlierFiles() = default;
  ~EarlierFiles() { release(); }
  EarlierFiles(const EarlierFiles&) = delete;
  EarlierFiles& operator=(const EarlierFiles&) = delete;
  void release();
};
}  // namespace detail

// How long a commit waits at most for a folder that another process holds
// locked: a run's commit takes milliseconds to seconds, so only a process
// that holds the folder for ends of its own (a stopped run, a script's
// flock of its lock file) makes a run wait that long.
inline constexpr std::chrono::milliseconds longest_folder_lock_wait = std::chrono::minutes(10);

// Result files that belong together, such as a result file and its
// companions. Each member is written into its temporary like any atomic
// file; commit closes them all and, only when every one of them was written
// in full, puts them in place one right after the other. A failure while
// any member is written therefore leaves every earlier file of the group as
// it was, and a group that goes out of scope uncommitted (a run that stops)
// discards its members.
//
// The commit takes milliseconds for a few members whatever their size (its
// time grows with their number: a fraction of a second for ten thousand
// small files over earlier ones). A member whose name holds no file is
// linked to that name (or renamed to it, refusing a file that came
// meanwhile); one whose name holds an earlier file changes
// places with it (renameat2's exchange, for which ext4 does not write the
// new file out as it does for a rename over a file), and the earlier files,
// now under the members' hidden names, are removed once the whole family is
// in place. The names are checked at each step, with the termination
// signals held: a member's hidden name just before it moves and the result
// just after, so that a temporary replaced by another file (or link, or
// FIFO) meanwhile is never what takes a result's place: the members already
// in place go back, the earlier files with them, and the commit is a
// run-time error (exit 2). An earlier file goes back only from under the
// hidden name where it went, if it is still there: a member whose earlier
// file another process replaced or removed meanwhile stays in place, and
// the error says so. The earlier results stay open (or, beyond the
// descriptors the process may hold, mapped) until the group goes, so that
// the freeing of their blocks falls after the commit. A signal that comes
// meanwhile ends the run after the last step: the family is replaced whole
// or not at all. Every step of the take-back is checked: an earlier file
// that could not go back stays under its hidden name, which the error
// names, and its folder's record says that it is to stay there. The folders
// of the family are locked for the commit (an exclusive flock of the
// folder's lock file, ".kvxtmp.lock", which the commit makes and removes;
// never of the folder itself, which is the user's scripts' own), so that
// two runs that put results in one folder do so one after
// the other. A run that finds a folder locked by another process says so on
// standard error, naming the folder and the process, and waits for it at
// most longest_folder_lock_wait (or the wait given to commit): after that
// the commit is a run-time error, and every earlier result stays as it was.
// Where no lock can be taken (the run's starter holds the lock file's lock
// for several runs it started, or the lock file can be neither opened nor
// made), commits
// may overlap: each looks again at what stands under a result's name just
// before its member changes places with it, and what an exchange put under
// its hidden names goes too, so that no hidden name is left.
//
// Where there are no unnamed files and no exchange (NFS, FUSE file systems)
// a member of a megabyte or more that replaces a file is written to the
// disk before the renames begin, while a signal still ends the run at once,
// so that no rename waits for the disk.
//
// rt::run_main keeps one group for the whole run and makes it collect: from
// then on until it is committed, every result file the run closes (by
// rt::close, or as a member of a group of its own that is committed) waits
// in it in its temporary. Its commit at the end of the run closes every
// result file still open and puts all of them in place together, so that a
// run that fails anywhere leaves every earlier result as it was. Its
// members keep their descriptors until then, however many there are (the
// soft limit on descriptors is raised to the hard one when they need it).
// A result file begun beyond what the hard limit leaves waits as its text
// in memory, up to a megabyte of it and 64 MiB of them in all, and gets its
// file at the commit; only one whose text outgrows that gets its file at
// once, and its hidden name as soon as it is finished. Before the commit of
// the run's group, what killed runs of the suite left in its folders goes
// (rt::remove_leftover_temporaries), and a line on standard output says so.
class FileGroup {
public:
  FileGroup() = default;
  ~FileGroup();
  FileGroup(const FileGroup&) = delete;
  FileGroup& operator=(const FileGroup&) = delete;

  // Opens path for writing on the first free unit and returns the unit.
  int open(const std::string& path);
  // A member that could not be written, or whose temporary was replaced, is
  // a run-time error (exit 2), with every earlier file under its name (but
  // one that a plain rename replaced, where names cannot be exchanged).
  void commit(std::chrono::milliseconds lock_wait = longest_folder_lock_wait);
  // Makes this the group that collects the run's result files, until it is
  // committed or goes out of scope.
  void collect_run_results();

private:
  friend struct detail::GroupAccess;
  // A member written in full, still under its temporary name.
  struct Finished {
    detail::Temporary temp;
    std::string path;
  };
  // Takes a finished member in; an earlier one of the same name is replaced
  // (its temporary removed), so that the last file written under a name is
  // the one that takes it.
  void add_finished(Finished f);
  void discard_finished();

  std::vector<int> units_;
  std::vector<Finished> finished_;
  std::unordered_map<std::string, std::size_t> finished_at_;  // a member's place in finished_, by name
  // Finished members that hold their descriptors, and how many may (see
  // descriptors_to_hold in family_commit.cpp).
  std::size_t held_ = 0, most_held_ = 0;
  // The earlier results that the commit replaced, held until the group
  // goes, so that their blocks are freed then.
  detail::EarlierFiles earlier_;
};

bool is_open(int unit);
// The path the unit was opened with (empty for an unopened unit).
std::string unit_path(int unit);
// Closes the unit; an atomic result file is renamed into place (or, while a
// group collects the run's results, joins that group). Closing a unit that
// is not open does nothing.
void close(int unit);
// Closes the unit and deletes its file (for an atomic file: the temporary).
void close_and_delete(int unit);
// Closes every open unit in ascending order. Atomic files are committed when
// commit is true (into the collecting group, while there is one) and
// discarded otherwise. Standard streams are flushed. Returns the message of
// the first file that could not be completed (a report whose last lines
// could not be written), empty when there is none.
std::string close_all(bool commit);
// Writes out what every open report and log holds so far (files written as
// the run goes); one that cannot take it is a run-time error (exit 2)
// naming the file.
void finish_reports();

// Reads the next line whole, without its line end (the CRs before the LF
// are dropped, and a last line without a line end still counts). Returns
// false at the end of the file or on a read error, leaving line as it was.
bool read_record(int unit, std::string& line);
// The same, the line as an editor shows it: its characters as the file
// holds them (tabs too, on a unit that reads tabs as blanks), each tab
// expanded to the next multiple of 8 columns (rt::expand_tabs). What a
// fixed-column read of a table row reads: a tab typed into a row keeps the
// columns it shows.
bool read_record_in_columns(int unit, std::string& line);
// The line that the unit's last read of a line returned (whatever read
// it), as read_record_in_columns gives it; empty before the first read.
std::string last_line_in_columns(int unit);
// Whether that line, as the file holds it, holds a tab (where the unit
// reads tabs as blanks, its columns then differ from those it shows).
bool last_line_holds_tab(int unit);
// What identifies the present content of a file, for results kept from one
// opening of an unchanged file to the next: device, inode, size and
// modification time.
struct FileStamp {
  std::uint64_t device = 0, inode = 0;
  std::int64_t size = 0, seconds = 0, nanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of the regular file at path; none when it cannot be looked at or
// was changed within the last seconds (the file system's clock is coarse, so
// a rewrite of the same length right after might keep the same time, while a
// later change of an older file gives it a later one).
std::optional<FileStamp> settled_file_stamp(const std::string& path);

// Reads the next line cut or padded with blanks to len characters (the rest
// of a longer line is skipped). On failure buf is left
// as it was.
bool read_line(int unit, std::string& buf, std::size_t len);
// Moves past the next line without keeping any of it; length is the line's
// length without its line end. False at the end of the file.
bool skip_record(int unit, std::size_t& length);
// The next line whole, without its line end, as a view of the file's content
// in memory (no copy): valid until the unit is closed. False at the end of
// the file, line then unchanged.
bool read_view(int unit, std::string_view& line);
// The line the unit's last read of a line returned, as read_view gives it
// (valid until the unit is closed); empty before the first read.
std::string_view last_line_read(int unit);
// The same line as the file holds it: its tabs too, on a unit that reads
// tabs as blanks (every other character the same, at the same offset).
std::string_view last_line_read_as_written(int unit);
void rewind(int unit);
void backspace(int unit);
// True when the last read of the unit failed at the end of the file.
bool at_end_of_file(int unit);
// The number of lines before the unit's position (0 before the first line).
std::size_t line_position(int unit);
// Where the unit stands, as an offset into its file's text, and the number
// of lines before such an offset: the line of a row read earlier, counted
// only when a message needs it.
std::size_t read_offset(int unit);
std::size_t line_position_at(int unit, std::size_t offset);
// True when the unit has read the last line of its file and that line ends
// the file without a line end, on a character that is not a blank: a file
// cut there (a copy or a run that stopped half-way) may have lost the rest
// of the number or word its last line ends in.
bool after_cut_last_line(int unit);
// A read that took its values from such a line must not be used: a
// run-time error (exit 2) naming the file and the line, unless the unit is
// not after_cut_last_line. Readers call it after the reads of numbers that
// may stand at the end of a file.
void require_uncut_last_line(int unit);
// The column count of a read that needed more of a line than the line holds
// (a list of words that ran out), for the routines below.
inline constexpr std::size_t past_line_end = static_cast<std::size_t>(-1);
// A last line without a line end may also have been cut right after a blank,
// where nothing shows the cut: a fixed-format read from it would take the
// fields that were lost as blanks (zeros). So a read whose fields reach
// columns characters into the line the unit read last must find that many
// when the line ends the file without a line end (a complete file that only
// lacks its final line end holds them). Returns why the read must not be
// used (naming the file, the line and both lengths), empty when it may.
// The fixed-format reads from a unit check their fields so themselves.
std::string cut_fields_message(int unit, std::size_t columns);
// The check of every row of a table read by fixed columns: a row whose
// fields reach columns characters into it, while it holds only length (as
// its columns show), lost the fields beyond its end, which would read as
// zeros. Returns why the row must not be used, naming the file, the line the
// unit read last and both lengths: the cut of cut_fields_message when that
// line ends the file without a line end, else a row that ends early (a hand
// edit, a line written short, a section laid out otherwise). Empty when the
// row holds its fields.
std::string short_row_message(int unit, std::size_t length, std::size_t columns);
// The second kind of message, for line n of file.
std::string short_row_text(std::string_view file, std::size_t n, std::size_t length, std::size_t columns);
// Both checks: require_uncut_last_line, then a run-time error (exit 2) with
// cut_fields_message, for a read of fields up to columns from the line the
// unit read last (a read of the line's text after read_line, say).
void require_uncut_last_line(int unit, std::size_t columns);

// The rest of the file from the unit's position, as a view of its content in
// memory (empty at the end of the file): a search can look over it at once
// instead of line by line. Valid until the unit is closed.
std::string_view text_ahead(int unit);
// The same as the file holds it: its tabs too, on a unit that reads tabs
// as blanks (every other character the same, at the same offset).
std::string_view text_ahead_as_written(int unit);
// Makes the unit read only a part of its file: the lines from offset begin
// up to offset end (each where a line begins, or the end of the text), such
// as the one job of an output file that holds several. The unit then stands
// at begin; a rewind goes back there, a read at end finds the end of the file
// and text_ahead ends there; line numbers stay those of the whole file. Offsets
// that are not so are a run-time error (exit 2).
void read_part(int unit, std::size_t begin, std::size_t end);
// A number that names the text the unit reads: the same for every unit that
// reads the same text (a file opened again unchanged, served from memory, its
// tabs read the same way), never the same for another text or a file read
// anew. What is learnt of a text can be kept under it.
std::uint64_t text_serial(int unit);
// Moves the unit count characters into text_ahead, passing the lines there
// as if each had been read; count must be where a line begins (just after a
// line end) or the end of the text, else it is a run-time error (exit 2).
void skip_ahead(int unit, std::size_t count);

// A line of a text as a unit reads it: where it begins, where the line after
// it begins (the end of the text for the last line), and its characters
// without the line end (the CRs before the LF are no part of it: a file
// written with CRLF line ends, or one whose CRLF ends were converted once
// more, "\r\r\n", reads as its LF copy).
struct TextLine {
  std::size_t start = 0, next = 0;
  std::string_view chars;
};
// The line that holds the character at offset (offset < text.size()).
TextLine line_in_text(std::string_view text, std::size_t offset);
// A line's characters without the CRs that end it: what a line end of CRs
// and an LF leaves of a line that is split at its LF alone.
std::string_view without_carriage_returns(std::string_view line);

// Writes text without ending the line (a record in progress).
void write_text(int unit, std::string_view text);
// Writes text and ends the line.
void write_line(int unit, std::string_view text);
void flush(int unit);

// Whether a process that opens a file by a name on a file system of this
// type (statfs's f_type) and reads the device and inode numbers through its
// descriptor learns which file it opened. So it is on the file systems whose
// files are the kernel's own inodes (ext2/3/4, xfs, btrfs, zfs, f2fs, tmpfs,
// overlayfs) and on those that open a file by its own handle (NFS, Lustre,
// GPFS). A FUSE file system (bindfs, sshfs) or an SMB share opens the file
// that stands under the name in its daemon or on its server, behind numbers
// that stay with the name for a while after the file under it has changed;
// that, and any file system not named here, gives false.
bool identity_check_holds_on(std::int64_t file_system_type);

// A result file whose rows other processes write in place, at offsets of
// their own (the ranks of one job on one node writing their rows of one
// file): the path through which another process of this machine reaches the
// unit's data until it closes (an unnamed temporary through this process's
// descriptor in /proc, a named one by its name), the file's identity, and
// the bytes the unit has written, all flushed. The unit stays open and takes
// its place when it closes. The path is empty where the file system does
// not let another process tell whether the file it opened is this one
// (identity_check_holds_on): there the unit alone writes the file.
struct SharedFile {
  std::string path;  // absolute; empty: not to be opened elsewhere
  std::uint64_t device = 0, inode = 0;
  std::int64_t size = 0;
  std::string name;  // the result file, as its unit names it in messages
};
SharedFile share_file(int unit);

// The other processes' side of a shared file: opened for writing at
// offsets, and only when it is the same regular file as the unit's.
class FileInPlace {
public:
  FileInPlace() = default;
  ~FileInPlace();
  FileInPlace(const FileInPlace&) = delete;
  FileInPlace& operator=(const FileInPlace&) = delete;

  // False when the file cannot be opened here, is not that file (then
  // nothing else under the path was opened either) or has no path.
  bool open(const SharedFile& file);
  // Writes the bytes whole at offset; a failure is a run-time error (exit 2)
  // naming the result file.
  void write_at(std::int64_t offset, std::string_view bytes);

private:
  int fd_ = -1;
  std::string name_;
};

}  // namespace rt
