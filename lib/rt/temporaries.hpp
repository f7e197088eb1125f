// The hidden temporaries of a run, the record that proves them the run's
// own, and their removal when the run is ended by a signal. Where the file
// system makes unnamed files, a result file has no name until its commit
// (units.hpp, detail::Temporary), and only the hidden names of a family that
// is being put in place (for its commit, with the signals held: the
// members', then the earlier files' that they changed places with) or of
// the members beyond the descriptors and the memory a run may hold stand
// here; elsewhere every temporary does.
//
// A hidden name is "." + the result's name + ".kvxtmp." + 12 random letters
// or digits (temporary_name_for). Before a run makes the first of them in a
// folder it makes its record there, ".kvxtmp." + 12 random letters or digits
// + ".record": a file of its own, which it holds open with a lock of its
// open file description (which the system drops with the process, however
// it ends) for as long as names of its stand in the folder, and removes
// with the last of them. The record's first line names the record's own
// device and inode numbers, so that no copy or other file passes for it;
// where the file system makes unnamed files, the record takes its name
// only once that line and the lines of its first names stand in it, so
// that no record stands without them. Each hidden name gets a line before
// it is made, with the marks (FileMark) of the files that may stand there:
// the run's new file and the earlier file that an exchange puts there (a
// line of no file for a file not made yet, whose mark follows). That is
// the proof that a later run's clean-up asks for
// (rt::remove_leftover_temporaries): a name that no record of a run that
// has ended lists, with the very file it lists, is never removed.
//
// Every temporary is entered in a table when it is named and taken out
// when it is renamed into place or removed. On SIGTERM (a batch system's time
// limit; mpirun passes it to every rank of a job it ends), SIGINT (Ctrl-C)
// and SIGHUP (a closed terminal) the handler unlinks every temporary in the
// table and then the records, with async-signal-safe calls only, and ends
// the process with the signal's own status: the default action is restored
// and the signal raised again. SIGKILL cannot be caught: an unnamed
// temporary goes with the process all the same, a named one stays with its
// record, for a later run to remove.
#pragma once

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rt {

// Installs the handler for SIGTERM, SIGINT and SIGHUP. A signal the process
// was started with ignored (nohup) stays ignored. rt::run_main calls it
// before the program's body. The calling thread keeps the table: a signal
// that another thread takes (a numerical library's worker, which does not
// hold the signals) is passed on to it.
void remove_temporaries_on_termination();

// An MPI launcher ends a job it got a signal for by sending each rank
// SIGCONT at once and, a second later, SIGTERM followed within milliseconds
// by SIGKILL (Open MPI's mpirun): a rank that is putting a family in place
// when the SIGTERM comes, and holds it back until the family is whole, is
// killed midway. After this call a SIGCONT is noted, and a family that is
// to be put in place within `wait` of the last one waits until `wait` has
// passed, with the termination signals free, so that the launcher's
// SIGTERM ends the run before its first rename instead. A run that gets no
// SIGCONT never waits.
void wait_before_commit_after_continue(std::chrono::milliseconds wait);

// Sleeps, the termination signals free, until the wait after the last
// SIGCONT has passed; returns at once when none was noted.
void wait_out_continue_signal();

// A hidden name beside the result file at path: "." + its name +
// ".kvxtmp." + 12 random letters or digits.
std::string temporary_name_for(const std::string& path);

// A temporary's place in the table, which its removal from the table
// needs (empty when it has none), and the record of its folder. Entering and forgetting take the same time however
// many temporaries the table holds. A moved entry leaves an empty one
// behind, so that only one holder can forget it.
struct TemporaryEntry {
  void* slot = nullptr;
  void* record = nullptr;
  TemporaryEntry() = default;
  TemporaryEntry(TemporaryEntry&& other) noexcept
      : slot(std::exchange(other.slot, nullptr)), record(std::exchange(other.record, nullptr)) {}
  TemporaryEntry& operator=(TemporaryEntry&& other) noexcept {
    slot = std::exchange(other.slot, nullptr);
    record = std::exchange(other.record, nullptr);
    return *this;
  }
  TemporaryEntry(const TemporaryEntry&) = delete;
  TemporaryEntry& operator=(const TemporaryEntry&) = delete;
  explicit operator bool() const { return slot != nullptr; }
};

// What tells a file that stands under a hidden name from any other: its
// inode, size and time of last change of its data, and its time of birth
// where the file system keeps one (a file made later under the same name
// and a freed inode number has a later one; a copy that keeps the times,
// a new birth). None (all zero) where it is not known. A mark of a file
// that is still being written holds its inode and time of birth alone
// (size and time of change -1), and only where there is a time of birth.
struct FileMark {
  std::uint64_t inode = 0;
  std::int64_t size = 0, modified_ns = 0, born_ns = 0;
  bool operator==(const FileMark&) const = default;
  explicit operator bool() const { return inode != 0; }
  // Whether the file that statx found (its mark) is this one.
  bool is(const FileMark& found) const {
    return size == -1 ? inode == found.inode && born_ns != 0 && born_ns == found.born_ns : *this == found;
  }
};
// The mark of what statx found, and its mark of birth alone (none where
// the file system keeps no time of birth).
FileMark mark_of(const struct statx& found);
FileMark birth_mark_of(const struct statx& found);
// Looks at the file: open on fd (name empty), or the name in the folder
// open on fd (AT_FDCWD: the working directory), a symbolic link as itself.
// False, errno set, when it cannot.
bool look_at_file(int fd, const char* name, struct statx& found);

// A line of the record of a folder: a hidden name (a path that
// temporary_name_for gave) and the files that may stand under it.
struct TemporaryLine {
  std::string path;
  FileMark file;     // the run's file under it (none: not known before it is made)
  FileMark earlier;  // an earlier result that an exchange puts under it (none: no exchange)
  // Where the entry of a name about to be made goes; null for a name that
  // has its entry already (its line names more files).
  TemporaryEntry* entry = nullptr;
};

// Enters a name that is no temporary but is to go with the temporaries on
// a termination signal (a folder's lock file while the run holds it),
// without a line in a record. Forget it with forget_temporary. Call with
// the termination signals held.
TemporaryEntry remove_on_termination(const std::string& path);

// Writes the lines into the records of their folders (a record is made with
// the first line in its folder), in one write per record, and enters each
// name to be made in the table. Call before the names are made, with the
// termination signals held (TerminationSignalsHeld) until each is made or
// forgotten, so that no signal falls between a file and its entry. False,
// errno set and nothing entered, when a record cannot be made or written:
// then no name of the lines may be made.
bool enter_temporaries(std::vector<TemporaryLine>& lines);
// The same for one name; an empty entry, errno set, when it cannot.
TemporaryEntry enter_temporary(const std::string& path, const FileMark& file, const FileMark& earlier);
// Adds to the entry's line in the record the file that now stands under its
// name (a file made under it, known by its mark of birth). Quietly does
// nothing where the record cannot take it: the name then has no proof, and
// a clean-up leaves it.
void note_file(const TemporaryEntry& entry, const FileMark& file);
// Says in the record that what stands under the entry's name is to stay
// there (an earlier file that could not go back), so that no clean-up ever
// removes it, and forgets the entry.
void keep_under_its_name(TemporaryEntry& entry);
// Forgets a temporary that was renamed into place or removed (the entry is
// emptied; an empty one is passed over). With the last name of a folder the
// folder's record goes. Call with the signals held, together with the
// rename or removal.
void forget_temporary(TemporaryEntry& entry);

// What a record of a folder says, read by a clean-up: whether it proves
// itself a record of a run of this suite (its first line names its own
// device and inode, it names at least one name, and every name it names is
// a hidden name of a temporary in its own folder: one line naming
// "notes.txt", "../x", "sub/x", "/x", "." or ".." disproves the whole
// record) and, for each hidden name it lists, the files that may stand
// under it, or none for a name whose file is to stay.
struct RecordOfTemporaries {
  bool proven = false;
  std::vector<std::pair<std::string, std::vector<FileMark>>> names;
};
// Reads the record open on fd, whose identity fstat gave as st.
RecordOfTemporaries read_record(int fd, const struct stat& st);
// Whether a name in a folder has the form of a record or of a hidden name
// (a plain name, of no folder part).
bool has_record_form(std::string_view name);
bool has_temporary_form(std::string_view name);
// The result's name that a hidden name of that form is made of
// (".kvx.cart.dat.kvxtmp.a1B2c3D4e5F6": "kvx.cart.dat").
std::string result_name_of(std::string_view hidden);

// Holds SIGTERM, SIGINT and SIGHUP back in the calling thread while it lives:
// one that arrives meanwhile is handled when the guard ends. The table and
// the files it lists change only under it, so the handler never finds them
// midway, and a family of result files that is being renamed into place is
// renamed whole before a signal can end the run. Threads started under it
// (the MPI library's) keep the signals held for good, so that only the
// thread that keeps the table takes them.
class TerminationSignalsHeld {
public:
  TerminationSignalsHeld();
  ~TerminationSignalsHeld();
  TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
  TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

private:
  sigset_t before_;
};

}  // namespace rt
