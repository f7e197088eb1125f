#include "rt/main.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include "rt/stop.hpp"
#include "rt/temporaries.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace rt {

void fail_writes_past_file_size_limit() {
  // With SIGXFSZ ignored the write that would pass the limit fails (EFBIG)
  // and the run ends as on any failed write, instead of being killed
  // without a word.
  std::signal(SIGXFSZ, SIG_IGN);
}

void open_standard_descriptors() {
  // In ascending order: the lowest free descriptor is the one opened, so
  // each closed one gets its own number back.
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened == fd) continue;
    if (opened >= 0 && ::dup2(opened, fd) == fd) {
      ::close(opened);
      continue;
    }
    // Standard error may be the closed one: the status alone can tell.
    static constexpr char message[] = "Error: a standard stream is closed and /dev/null cannot be opened in its place\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
    std::_Exit(exit_runtime_error);
  }
}

namespace {

// Writes a message of the run on standard error, followed by a line end.
void write_message(const std::string& message) {
  const std::string text = shown(message) + '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
}

// Whether a launcher started this process as one of several copies and as
// another than the first (Open MPI's and the PMI launchers' rank variables),
// before any MPI library runs.
bool launched_as_later_rank() {
  for (const char* name : {"OMPI_COMM_WORLD_RANK", "PMI_RANK"}) {
    const char* rank = std::getenv(name);
    if (rank != nullptr && *rank != '\0' && std::string_view(rank) != "0") return true;
  }
  return false;
}

}  // namespace

bool answer_help(int argc, char** argv, const Usage& usage) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg != "-h" && arg != "--help") continue;
    // Under mpirun every rank is asked; the first alone answers.
    if (launched_as_later_rank()) return true;
    std::fwrite(usage.text.data(), 1, usage.text.size(), stdout);
    std::fflush(stdout);
    return true;
  }
  return false;
}

void note_terminal_input(const Usage& usage) {
  if (usage.standard_input.empty() || ::isatty(STDIN_FILENO) != 1) return;
  const std::string note = std::string(usage.program) + " reads " + std::string(usage.standard_input) +
                           " from standard input (" + std::string(usage.program) +
                           " < input): type them and end with Ctrl-D, or see " + std::string(usage.program) +
                           " --help\n";
  std::fputs(note.c_str(), stderr);
  std::fflush(stderr);
}

int run_main(int argc, char** argv, const Usage& usage,
             const std::function<void(const std::vector<std::string>&)>& body) {
  open_standard_descriptors();
  if (answer_help(argc, argv, usage)) return exit_ok;
  note_terminal_input(usage);
  return run_main(argc, argv, body);
}

int run_main(int argc, char** argv, const std::function<void(const std::vector<std::string>&)>& body) {
  open_standard_descriptors();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  remove_temporaries_on_termination();
  fail_writes_past_file_size_limit();
  // The run's result files wait under their temporary names until the run
  // is complete, and then take their places together.
  FileGroup results;
  results.collect_run_results();

  int status = exit_ok;
  std::string message;
  const auto run = [&](const std::function<void()>& step) {
    try {
      step();
    } catch (const Termination& t) {
      status = t.status();
      message = t.message();
    } catch (const std::bad_alloc&) {
      status = exit_runtime_error;
      message = "Error: out of memory";
    } catch (const std::exception& e) {
      status = exit_runtime_error;
      message = std::string("Error: ") + e.what();
    }
  };
  run([&] { body(args); });
  // A stop by design with status 0 keeps the results too, once the run's
  // reports hold everything it wrote into them.
  if (status == exit_ok)
    run([&] {
      finish_reports();
      results.commit();
    });

  // Standard output first, so that what a program printed before its stop
  // stands before the stop's message when both go to one terminal.
  std::fflush(stdout);
  if (!message.empty()) write_message(message);
  // A report whose last lines cannot be closed into it fails the run too.
  const std::string unclosed = close_all(status == exit_ok);
  if (status == exit_ok && !unclosed.empty()) {
    status = exit_runtime_error;
    write_message(unclosed);
  }
  std::fflush(stderr);
  return status;
}

}  // namespace rt
