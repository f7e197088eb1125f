#include "corvane/run_checks.hpp"

#include "rt/units.hpp"

namespace corvane {

void check_cal_nmode(const InputFile& keys, int cal_nmode, bool on_rank0, int& info) {
  info = 0;
  if (cal_nmode != 0) return;
  const char* const lines[] = {"  cal_nmode = 0. Please change parameter to make cal_nmode > 0", "  Stop!"};
  for (const char* l : lines) rt::write_line(rt::stdout_unit, l);
  if (on_rank0)
    for (const char* l : lines) rt::write_line(keys.ilog, l);
  info = 1;
}

}  // namespace corvane
