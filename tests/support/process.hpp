// Runs a program as a subprocess (no shell) and collects what it printed.
#pragma once

#include <sys/types.h>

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

// Runs program with args in working directory dir (empty: the current one),
// feeding stdin_text on its standard input.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const std::string& dir = "", const std::string& stdin_text = "");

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
  ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::string& dir = "",
               const std::string& stdin_text = "", std::int64_t file_size_limit = -1);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // False once the process has ended (it is then reaped by wait).
  bool running();
  void send(int signal);
  // Waits for the end.
  ProcessResult wait();
  // Waits for the end, at most seconds; a process still running then is
  // killed (SIGKILL), which the result shows.
  ProcessResult wait(double seconds);

private:
  std::unique_ptr<ScratchDir> io_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int wstatus_ = 0;
};

}  // namespace test_support
