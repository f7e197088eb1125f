// A small program that ends in the way its first argument names, so that the
// tests can see exit statuses, printed text and files as a user would.
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "rt/array.hpp"
#include "rt/main.hpp"
#include "rt/stop.hpp"
#include "rt/temporaries.hpp"
#include "rt/units.hpp"

namespace {

void out_of_bounds(const std::string& which) {
  if (which == "rank1") {
    rt::Array<double, 1> x("x", 3);
    x(4) = 1.0;
  } else if (which == "rank2") {
    rt::Array<double, 2> fc("fc", 6, 6);
    fc(2, 7) = 1.0;
  } else if (which == "rank3") {
    rt::Array<int, 3> id3("id3", 3, 3, 4);
    id3(0, 1, 1) = 1;
  } else if (which == "rank4") {
    rt::Array<int, 4> a("a", 2, 2, 2, 2);
    a(1, 1, 3, 1) = 1;
  } else if (which == "rank5") {
    rt::Array<int, 5> id9("id9", 5, 3, 2, 3, 2);
    id9(5, 3, 2, 3, 3) = 1;
  } else if (which == "lower0") {
    rt::Array<double, 1> w("w", rt::Bounds{0, 10});
    w(-1) = 1.0;
  } else if (which == "lowerm1") {
    rt::Array<double, 2> g("g", rt::Bounds{-1, 1}, 4);
    g(2, 1) = 1.0;
  } else if (which == "view") {
    rt::Array<double, 1> x("x", 9);
    auto xyz = x.reshape<2>(3, 3);
    xyz(4, 1) = 1.0;
  } else if (which == "absent") {
    rt::Array<double, 1> x("x");
    x(1) = 1.0;
  } else if (which == "twice") {
    rt::Array<double, 1> x("x", 3);
    x.allocate(4);
  }
}

// Writes a report line by line and a result file, then ends as asked.
void end_after_writing(const std::string& how) {
  rt::open_write(16, "report.txt", rt::WriteMode::replace);
  rt::write_line(16, "first line of the report");
  std::printf(" printed before the end\n");
  rt::open_write(rt::get_free_fid(), "result.dat", rt::WriteMode::atomic);
  rt::write_line(100, "new result, first half");
  rt::write_line(16, "last line of the report");
  if (how == "stop") rt::stop();
  if (how == "stop-text") rt::stop("Error! bad data", rt::exit_data_error);
  if (how == "stop-text-0") rt::stop("done", rt::exit_ok);
  if (how == "error-exit") rt::error_exit();
  if (how == "runtime-error") rt::runtime_error("cannot read a number");
  if (how == "exception") throw std::logic_error("unexpected");
  rt::write_line(100, "new result, second half");
}

// A report opened as a program opens its report ("replace") or its log
// again ("append"), before the run's result file: lines (one unless said)
// into the report, a line into the result file.
void report_then_result(const std::string& how, int lines) {
  rt::open_write(16, "report.txt", how == "append" ? rt::WriteMode::append : rt::WriteMode::replace);
  for (int k = 0; k < lines; ++k) rt::write_line(16, "a line of the report");
  const int result = rt::get_free_fid();
  rt::open_write(result, "result.dat");
  rt::write_line(result, "new result");
}

// The result files of one run: one closed on its own, a family of two
// committed as a group, and one still being written when the run ends as
// asked ("complete" lets it finish).
void results_then_end(const std::string& how) {
  const int first = rt::get_free_fid();
  rt::open_write(first, "first.dat");
  rt::write_line(first, "new first.dat");
  rt::close(first);
  {
    rt::FileGroup family;
    rt::write_line(family.open("family.dat"), "new family.dat");
    rt::write_line(family.open("family.abs"), "new family.abs");
    family.commit();
  }
  const int last = rt::get_free_fid();
  rt::open_write(last, "last.dat");
  rt::write_line(last, "new last.dat");
  if (how == "runtime-error") rt::runtime_error("the disk is full");
  if (how == "stop") rt::stop();
  if (how == "SIGTERM") std::raise(SIGTERM);
  if (how == "SIGINT") std::raise(SIGINT);
  if (how == "SIGHUP") std::raise(SIGHUP);
}

// SIGTERM taken by a thread of its own (as a numerical library's worker
// would take one sent to the process) while the program holds the signals
// back with a result file open: the signal waits for the hold to end, and
// "held.txt" says it did.
void signal_to_another_thread_while_held() {
  const int unit = rt::get_free_fid();
  rt::open_write(unit, "result.dat");
  rt::write_line(unit, "new result");
  {
    const rt::TerminationSignalsHeld held;
    std::thread worker([] {
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, SIGTERM);
      pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
      pthread_kill(pthread_self(), SIGTERM);
    });
    worker.join();
    std::ofstream("held.txt") << "the signal waited\n";
  }
  rt::write_line(unit, "after the signal");
}

// A run that gets SIGCONT just before its end, as each rank of a job that
// mpirun ends gets it a second before SIGTERM, and puts its results in
// place no sooner than half a second after it; with how "term" SIGTERM
// follows the SIGCONT by a fifth of a second.
void continue_then(const std::string& how) {
  rt::wait_before_commit_after_continue(std::chrono::milliseconds(500));
  const int unit = rt::get_free_fid();
  rt::open_write(unit, "result.dat", rt::WriteMode::atomic);
  rt::write_line(unit, "new result");
  std::raise(SIGCONT);
  if (how == "term")
    std::thread([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      ::kill(::getpid(), SIGTERM);
    }).detach();
}

// Many result files of one run, "r1.dat" to "r<count>.dat", each closed
// as soon as it is written, with the hard limit on descriptors lowered to
// limit first (0: as it is); then, with how "wait", the file "written" and
// a wait for a signal, else the end of the run. Each file holds the line
// "new r<k>.dat", followed by x's up to bytes in all where bytes is larger.
void many_results(int count, rlim_t limit, const std::string& how, std::size_t bytes) {
  if (limit > 0) {
    const struct rlimit lowered = {limit, limit};
    if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) rt::stop("cannot lower the descriptor limit", 1);
  }
  for (int k = 1; k <= count; ++k) {
    std::string name = "r";
    name.append(std::to_string(k)).append(".dat");
    const int unit = rt::get_free_fid();
    rt::open_write(unit, name);
    const std::string line = "new " + name;
    rt::write_line(unit, line);
    if (bytes > line.size() + 1) rt::write_text(unit, std::string(bytes - line.size() - 1, 'x'));
    rt::close(unit);
  }
  if (how != "wait") return;
  std::ofstream("written") << "every result file written\n";
  for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
  return rt::run_main(argc, argv, [](const std::vector<std::string>& args) {
    if (args.size() < 2) rt::stop("usage: rt_probe bounds|end|report|results|signal|many CASE", 1);
    if (args[0] == "bounds") out_of_bounds(args[1]);
    if (args[0] == "end") end_after_writing(args[1]);
    if (args[0] == "report") report_then_result(args[1], args.size() > 2 ? std::stoi(args[2]) : 1);
    if (args[0] == "results") results_then_end(args[1]);
    if (args[0] == "signal" && args[1] == "held") signal_to_another_thread_while_held();
    if (args[0] == "continue") continue_then(args[1]);
    if (args[0] == "many" && args.size() >= 4)
      many_results(std::stoi(args[1]), static_cast<rlim_t>(std::stoul(args[2])), args[3],
                   args.size() > 4 ? std::stoul(args[4]) : 0);
  });
}
