// Runs a program as a subprocess (no shell) and collects what it printed.
#pragma once

#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

class ScratchDir;

struct ProcessResult {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  int signal = 0;   // the signal that ended the process, 0 when it exited
  std::string out;
  std::string err;
};

// Another user of this machine, as whom a test (run as root) starts a
// program: the user of a shared folder whose files the program may meet.
struct OtherUser {
  uid_t uid;
  gid_t gid;
};
// The user nobody: no file of the tests belongs to it.
inline constexpr OtherUser nobody = {65534, 65534};
// The tests' own user as the programs name a user: "user root", or "user
// 1000" where the system knows no name.
inline std::string own_user() {
  const struct passwd* entry = ::getpwuid(::geteuid());
  return "user " + (entry != nullptr ? std::string(entry->pw_name) : std::to_string(::geteuid()));
}

// Runs program with args in working directory dir (empty: the current one),
// feeding stdin_text on its standard input. Every start has an MPI session
// directory tree of its own (mpi_start.hpp), so that runs of MPI programs
// that the tests start at the same time never meet there.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const std::string& dir = "", const std::string& stdin_text = "");
// The same with the standard descriptors named in closed (0, 1, 2) closed,
// as a starter leaves them that closed them (kvx kvx.inp >&-); what the
// program writes to them is lost, and out or err of the result is empty.
ProcessResult run_process_with_closed(const std::vector<int>& closed, const std::string& program,
                                      const std::vector<std::string>& args, const std::string& dir = "");
// The same as another user.
ProcessResult run_process(const OtherUser& as, const std::string& program, const std::vector<std::string>& args,
                          const std::string& dir = "", const std::string& stdin_text = "");

// Runs program in dir as a user who may not read the file unreadable, a
// file of dir: when the tests run as root (who reads every file) as the
// user nobody, with dir opened to others and the file kept to its owner
// (mode 0600); else as the tests' own user, with the file's mode 0 for the run.
ProcessResult run_process_unable_to_read(const std::string& unreadable, const std::string& program,
                                         const std::vector<std::string>& args, const std::string& dir,
                                         const std::string& stdin_text = "");

// A program started in the background, for tests that act on it while it
// runs (send it a signal) or start it with a limit. A process still running
// when the object goes is killed.
class ChildProcess {
public:
  // Starts program as run_process does. With file_size_limit >= 0 no file
  // the program writes may grow beyond that many bytes (ulimit -f, as a batch
  // system sets it): the program starts with SIGXFSZ at its default action,
  // which kills a process that writes past the limit unless it ignores the
  // signal, as every program of the suite does (the write then fails, EFBIG,
  // as on a disk that is full).
  // The standard descriptors named in closed (0, 1, 2) are left closed.
  ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::string& dir = "",
               const std::string& stdin_text = "", std::int64_t file_size_limit = -1,
               const std::vector<int>& closed = {});
  // Starts program as run_process does, as the user given (by a process
  // that changes its user before it starts the program; only root can).
  ChildProcess(const OtherUser& as, const std::string& program, const std::vector<std::string>& args,
               const std::string& dir = "", const std::string& stdin_text = "");
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // False once the process has ended (it is then reaped by wait).
  bool running();
  void send(int signal);
  // What the program has written on standard error so far.
  std::string error_so_far() const;
  // Waits for the end.
  ProcessResult wait();
  // Waits for the end, at most seconds; a process still running then is
  // killed (SIGKILL), which the result shows.
  ProcessResult wait(double seconds);

private:
  // Writes stdin_text into the file the program reads as standard input.
  void prepare_input(const std::string& stdin_text);

  std::unique_ptr<ScratchDir> io_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int wstatus_ = 0;
};

// Waits (at most a minute) until the text of the running program's standard
// error holds what; returns that text.
std::string error_once_it_holds(ChildProcess& run, const std::string& what);

}  // namespace test_support
