#include "process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "mpi_start.hpp"
#include "scratch_dir.hpp"
#include "text_files.hpp"

namespace test_support {

namespace {

// The environment of a start as execve takes it.
std::vector<char*> pointers_to(std::vector<std::string>& environment) {
  std::vector<char*> pointers;
  for (std::string& e : environment) pointers.push_back(e.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A program and the libraries preloaded into the programs the tests start
// (LD_PRELOAD), opened by this process for a start as another user: the
// program is started from its descriptor (execveat), and each library is
// named to the loader as /proc/self/fd/<n>, a descriptor that the program
// inherits. Every descriptor is closed on exec in this process and in every
// other start; pass_libraries, in the child alone, keeps the libraries'.
class OpenedForOtherUser {
public:
  explicit OpenedForOtherUser(const std::string& program) : program_(::open(program.c_str(), O_PATH | O_CLOEXEC)) {
    const char* preload = std::getenv("LD_PRELOAD");
    std::string names = preload == nullptr ? std::string() : std::string(preload);
    // The loader takes blanks as well as colons between the names.
    std::replace(names.begin(), names.end(), ' ', ':');
    std::istringstream in(names);
    for (std::string name; std::getline(in, name, ':');)
      if (!name.empty()) libraries_.push_back(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  }
  ~OpenedForOtherUser() {
    for (int fd : libraries_)
      if (fd >= 0) ::close(fd);
    if (program_ >= 0) ::close(program_);
  }
  OpenedForOtherUser(const OpenedForOtherUser&) = delete;
  OpenedForOtherUser& operator=(const OpenedForOtherUser&) = delete;

  bool complete() const {
    return program_ >= 0 && std::find(libraries_.begin(), libraries_.end(), -1) == libraries_.end();
  }
  int program() const { return program_; }
  // The environment given, with LD_PRELOAD naming the opened libraries.
  std::vector<std::string> environment(std::vector<std::string> environment) const {
    if (libraries_.empty()) return environment;
    std::string preload = "LD_PRELOAD=";
    for (std::size_t k = 0; k < libraries_.size(); ++k)
      preload += (k == 0 ? "" : ":") + std::string("/proc/self/fd/") + std::to_string(libraries_[k]);
    for (std::string& e : environment)
      if (e.starts_with("LD_PRELOAD=")) e = preload;
    return environment;
  }
  // In the child before its exec: only the system's own calls.
  bool pass_libraries() const {
    for (int fd : libraries_)
      if (::fcntl(fd, F_SETFD, 0) != 0) return false;
    return true;
  }

private:
  int program_;
  std::vector<int> libraries_;
};

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                           const std::string& stdin_text, std::int64_t file_size_limit, const std::vector<int>& closed)
    : io_(std::make_unique<ScratchDir>()) {
  // Output goes through files rather than pipes so that a chatty program can
  // never block on a full pipe.
  prepare_input(stdin_text);
  const std::string in_path = io_->path() + "/stdin";
  const std::string out_path = io_->path() + "/stdout";
  const std::string err_path = io_->path() + "/stderr";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const char* const path[3] = {in_path.c_str(), out_path.c_str(), err_path.c_str()};
  for (int fd = 0; fd < 3; ++fd) {
    if (std::find(closed.begin(), closed.end(), fd) != closed.end())
      posix_spawn_file_actions_addclose(&actions, fd);
    else
      posix_spawn_file_actions_addopen(&actions, fd, path[fd], fd == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // The limit passes to the child, as a batch system's does (SIGXFSZ at its
  // default action, which would kill a program that did not ignore it); this
  // process has it only while it starts the child.
  struct rlimit before {};
  if (file_size_limit >= 0) {
    ::getrlimit(RLIMIT_FSIZE, &before);
    struct rlimit limited = before;
    limited.rlim_cur = static_cast<rlim_t>(file_size_limit);
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  // Every signal at its default action and none held, whatever this
  // process was given (a suite started in the background of a script has
  // SIGINT and SIGQUIT ignored): a program, the MPI launcher above all,
  // meets a signal that a test sends it as it would in a user's shell.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t default_signals, none;
  sigfillset(&default_signals);
  sigdelset(&default_signals, SIGKILL);
  sigdelset(&default_signals, SIGSTOP);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &default_signals);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::vector<std::string> environment = environment_of_start(io_->path() + "/mpi");
  const std::vector<char*> envp = pointers_to(environment);
  const int rc = posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  if (file_size_limit >= 0) ::setrlimit(RLIMIT_FSIZE, &before);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + program);
}

ChildProcess::ChildProcess(const OtherUser& as, const std::string& program, const std::vector<std::string>& args,
                           const std::string& dir, const std::string& stdin_text)
    : io_(std::make_unique<ScratchDir>()) {
  prepare_input(stdin_text);
  // Everything the new process needs is made before the fork: after it, in
  // a copy of a process that may run threads, only the system's own calls.
  const int in = ::open((io_->path() + "/stdin").c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open((io_->path() + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = ::open((io_->path() + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // The program and the libraries preloaded into it are opened here, by
  // the tests' user: the other user may not pass the folders that hold
  // them (a clone in a home folder of mode 0700, or in one that mktemp -d
  // made). The kernel checks that user's right to execute or read the
  // file itself, not the way to it.
  const OpenedForOtherUser opened(program);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The session tree is the user's, in a folder that the user may pass.
  std::vector<std::string> environment = opened.environment(environment_of_start(io_->path() + "/mpi"));
  const std::vector<char*> envp = pointers_to(environment);
  ::chmod(io_->path().c_str(), 0711);
  ::chown((io_->path() + "/mpi").c_str(), as.uid, as.gid);
  sigset_t none;
  sigemptyset(&none);
  pid_ = in < 0 || out < 0 || err < 0 || !opened.complete() ? -1 : ::fork();
  if (pid_ == 0) {
    for (int sig = 1; sig < NSIG; ++sig)
      if (sig != SIGKILL && sig != SIGSTOP) ::signal(sig, SIG_DFL);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || (!dir.empty() && ::chdir(dir.c_str()) != 0) ||
        !opened.pass_libraries() || ::setgroups(0, nullptr) != 0 || ::setgid(as.gid) != 0 || ::setuid(as.uid) != 0)
      ::_exit(127);
    ::fexecve(opened.program(), argv.data(), envp.data());
    ::_exit(127);
  }
  for (int fd : {in, out, err})
    if (fd >= 0) ::close(fd);
  if (pid_ < 0) throw std::runtime_error("cannot start " + program + " as user " + std::to_string(as.uid));
}

void ChildProcess::prepare_input(const std::string& stdin_text) {
  std::ofstream in(io_->path() + "/stdin", std::ios::binary);
  in << stdin_text;
}

std::string ChildProcess::error_so_far() const { return read_file(io_->path() + "/stderr"); }

std::string error_once_it_holds(ChildProcess& run, const std::string& what) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string err = run.error_so_far();
  while (err.find(what) == std::string::npos && run.running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    err = run.error_so_far();
  }
  return run.error_so_far();
}

ChildProcess::~ChildProcess() {
  if (reaped_ || pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  while (::waitpid(pid_, &wstatus_, 0) < 0) {
  }
}

bool ChildProcess::running() {
  if (reaped_) return false;
  if (::waitpid(pid_, &wstatus_, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

void ChildProcess::send(int signal) {
  if (!reaped_) ::kill(pid_, signal);
}

ProcessResult ChildProcess::wait() {
  if (!reaped_) {
    while (::waitpid(pid_, &wstatus_, 0) < 0) {
    }
    reaped_ = true;
  }
  ProcessResult r;
  r.status = WIFEXITED(wstatus_) ? WEXITSTATUS(wstatus_) : -1;
  r.signal = WIFSIGNALED(wstatus_) ? WTERMSIG(wstatus_) : 0;
  r.out = read_file(io_->path() + "/stdout");
  r.err = read_file(io_->path() + "/stderr");
  return r;
}

ProcessResult ChildProcess::wait(double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!reaped_) ::kill(pid_, SIGKILL);
  return wait();
}

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                          const std::string& stdin_text) {
  return ChildProcess(program, args, dir, stdin_text).wait();
}

ProcessResult run_process_with_closed(const std::vector<int>& closed, const std::string& program,
                                      const std::vector<std::string>& args, const std::string& dir) {
  return ChildProcess(program, args, dir, "", -1, closed).wait();
}

ProcessResult run_process(const OtherUser& as, const std::string& program, const std::vector<std::string>& args,
                          const std::string& dir, const std::string& stdin_text) {
  return ChildProcess(as, program, args, dir, stdin_text).wait();
}

ProcessResult run_process_unable_to_read(const std::string& unreadable, const std::string& program,
                                         const std::vector<std::string>& args, const std::string& dir,
                                         const std::string& stdin_text) {
  if (::geteuid() != 0) {
    // The read right is taken for the run alone: the test then reads the
    // file as it stands, to see that the run left it as it was.
    struct stat before {};
    if (::stat(unreadable.c_str(), &before) != 0 || ::chmod(unreadable.c_str(), 0) != 0)
      throw std::runtime_error("cannot take the read right of " + unreadable);
    ProcessResult r = run_process(program, args, dir, stdin_text);
    ::chmod(unreadable.c_str(), before.st_mode & 07777);
    return r;
  }
  if (::chmod(unreadable.c_str(), 0600) != 0 || ::chmod(dir.c_str(), 0755) != 0)
    throw std::runtime_error("cannot set the modes for a run as another user in " + dir);
  return run_process(nobody, program, args, dir, stdin_text);
}

}  // namespace test_support
