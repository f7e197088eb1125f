// The hidden temporaries of a run and their removal when the run is ended by
// a signal. Where the file system makes unnamed files, a result file has no
// name until its commit (units.hpp, detail::Temporary), and only the hidden
// names of a family that is being put in place (for its commit, with the
// signals held: the members', then the earlier files' that they changed
// places with) or of the members beyond the descriptors and the memory a
// run may hold stand here; elsewhere every temporary ".name.XXXXXX" does.
//
// Every temporary is entered in a table when it is named and taken out
// when it is renamed into place or removed. On SIGTERM (a batch system's time
// limit; mpirun passes it to every rank of a job it ends), SIGINT (Ctrl-C)
// and SIGHUP (a closed terminal) the handler unlinks every temporary in the
// table, with async-signal-safe calls only, and ends the process with the
// signal's own status: the default action is restored and the signal raised
// again. SIGKILL cannot be caught: an unnamed temporary goes with the
// process all the same, a named one stays, for a later run to remove
// (remove_leftover_temporaries).
#pragma once

#include <signal.h>

#include <chrono>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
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

// A temporary's place in the table, which its removal from the table
// needs (empty when it has none), and the mark of its folder (see
// remove_leftover_temporaries). Entering and forgetting take the same time
// however many temporaries the table holds.
// A moved entry leaves an empty one behind, so that only one holder can
// forget it.
struct TemporaryEntry {
  void* slot = nullptr;
  void* folder = nullptr;
  TemporaryEntry() = default;
  TemporaryEntry(void* at, void* in) : slot(at), folder(in) {}
  TemporaryEntry(TemporaryEntry&& other) noexcept
      : slot(std::exchange(other.slot, nullptr)), folder(std::exchange(other.folder, nullptr)) {}
  TemporaryEntry& operator=(TemporaryEntry&& other) noexcept {
    slot = std::exchange(other.slot, nullptr);
    folder = std::exchange(other.folder, nullptr);
    return *this;
  }
  TemporaryEntry(const TemporaryEntry&) = delete;
  TemporaryEntry& operator=(const TemporaryEntry&) = delete;
  explicit operator bool() const { return slot != nullptr; }
};

// Enters a temporary that was just created; forgets one that was renamed
// into place or removed (the entry is emptied; an empty one is passed over).
// Call both while the signals are held (TerminationSignalsHeld), together
// with the creation, rename or removal, so that no signal falls between the
// file and its entry. While the table holds a name in a folder, the folder
// is marked as one where this process's temporaries stand.
TemporaryEntry enter_temporary(const std::string& path);
void forget_temporary(TemporaryEntry& entry);

// A run that SIGKILL (the OOM killer, a power loss) ends while hidden names
// of its stand, in the commit of its results or while more of them wait
// than it may hold open, leaves those names behind: the earlier or the new
// files of its results under ".name.XXXXXX". A later run that puts results
// of the same names in place removes them from the folder first, but only
// what no running process may still use:
// - regular files of this user whose name is "." + a result's name + "."
//   and six letters or digits, on a file system of this machine's own
//   (ext2/3/4, xfs, btrfs, f2fs, zfs, tmpfs, overlayfs), whose every
//   process that names files in the folder can mark it as below;
// - only while no other running process has marked the folder: a process
//   marks a folder while names of its temporaries stand in it (a read lock
//   of an open file description of the folder, which the system drops
//   with the process, however it ends);
// - only a file that no process holds open (one on which a write lease
//   can be taken), so that another program writing under such a name is
//   left alone;
// - never one of this run's own (own: device and inode numbers).
// Returns how many it removed.
struct FileIdentity {
  std::uint64_t device = 0, inode = 0;
  auto operator<=>(const FileIdentity&) const = default;
};
std::size_t remove_leftover_temporaries(const std::string& folder, const std::vector<std::string>& result_names,
                                        std::vector<FileIdentity> own);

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
