#include "corvane/run_checks.hpp"

#include <chrono>
#include <vector>

#include "corvane/input.hpp"
#include "corvane/transitions.hpp"
#include "rt/format.hpp"
#include "rt/units.hpp"

namespace corvane {

namespace {

const rt::Format count_line("(2X,A,I20)");
const rt::Format cost_line("('  Test',1X,I9,1X,'point cost',1X,F12.6,1X,'ms')");
const rt::Format count_unit_line("(A,I20,1X,A)");
const rt::Format estimate_line("(A,F21.3,1X,A)");

// A time in milliseconds, in seconds when it exceeds 1000 ms.
void estimate(int unit, const char* label, double ms) {
  if (ms > 1000.0)
    rt::write(unit, estimate_line, label, ms / 1000.0, "s");
  else
    rt::write(unit, estimate_line, label, ms, "ms");
}

}  // namespace

void check_cal_nmode(const InputFile& keys, int cal_nmode, bool on_rank0, int& info) {
  info = 0;
  if (cal_nmode != 0) return;
  const char* const lines[] = {"  cal_nmode = 0. Please change parameter to make cal_nmode > 0", "  Stop!"};
  for (const char* l : lines) rt::write_line(rt::stdout_unit, l);
  if (on_rank0)
    for (const char* l : lines) rt::write_line(keys.ilog, l);
  info = 1;
}

void check_testpoints(InputFile& keys, const FcData& fc) {
  if (keys.testpoints <= fc.npoints(1)) return;
  const int u = keys.ilog;
  write_n_char(u, "=", keys.nchar);
  rt::write(u, count_line, "testpoints               =", keys.testpoints);
  rt::write(u, count_line, "npoints                  =", fc.npoints(1));
  rt::write_line(u, "  testpoints > npoints");
  rt::write(u, count_line, "set testpoints = npoints =", fc.npoints(1));
  keys.testpoints = static_cast<int>(fc.npoints(1));
}

void check_cal_time(const Run& run) {
  const InputFile& keys = run.keys;
  const std::int64_t points = keys.testpoints;
  TransitionEvaluator evaluator(keys, run.vib, run.cal.cal_nmode, run.fc, 1);
  std::vector<int> vj(static_cast<std::size_t>(points) * static_cast<std::size_t>(run.cal.cal_nmode), 0);
  std::vector<double> ene(static_cast<std::size_t>(points), 0.0), fc2(ene.size(), 1.0), spec(ene.size(), 1.0);

  const auto t0 = std::chrono::steady_clock::now();
  evaluator.evaluate(1, points, vj.data(), ene.data(), fc2.data(), spec.data());
  const auto t1 = std::chrono::steady_clock::now();
  const double cost = std::chrono::duration<double, std::milli>(t1 - t0).count();

  const std::int64_t npoints = run.fc.npoints(1);
  const std::int64_t node_points = npoints / run.node.numprocs;
  const double test_cpu_one = points > 0 ? cost / static_cast<double>(points) : 0.0;
  const double test_cpu_node = static_cast<double>(node_points) * test_cpu_one;
  const double test_cpu_total = static_cast<double>(npoints) * test_cpu_one;

  const int u = keys.ilog;
  write_n_char(u, "=", keys.nchar);
  rt::write(u, cost_line, keys.testpoints, cost);
  rt::write(u, count_unit_line, "  There are         ", npoints, "pionts");
  rt::write(u, count_unit_line, "  There are         ", run.node.numprocs, "CPUs");
  rt::write(u, count_unit_line, "  Each CPU calculate", node_points, "pionts");
  write_n_char(u, "-", keys.nchar);
  estimate(u, "  Estimate each  CPU time is", test_cpu_node);
  estimate(u, "  Estimate total CPU time is", test_cpu_total);
}

}  // namespace corvane
