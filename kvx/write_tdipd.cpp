/*
 * Writes a state's reference dipole and its dipole derivatives by mode to a text file, one
 * numbered record each.
 */
#include "kvx/write_tdipd.hpp"

#include <string>

#include "rt/format.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace kvx {

namespace {

const rt::Format dipole_record("(i6,3f15.7)");

}  // namespace

void write_tdipd(const file_class::states& this_, std::string_view prefix) {
  const std::string fname(rt::trim(rt::fit(std::string(rt::trim(prefix)) + ".dip", file_class::file_name_len)));
  const int unit = rt::get_free_fid();
  rt::open_write(unit, fname, rt::WriteMode::atomic);
  rt::write(unit, dipole_record, 0, this_.dip0(1), this_.dip0(2), this_.dip0(3));
  // Mode 7 becomes record 1, following the reference dipole's record 0; with n3 below 7 that
  // record stands alone.
  for (int i = 7; i <= this_.n3; ++i)
    rt::write(unit, dipole_record, i - 6, this_.tdipd_q(1, i), this_.tdipd_q(2, i), this_.tdipd_q(3, i));
  // The atomic mode replaces an older file only once this one is complete.
  rt::close(unit);
}

}  // namespace kvx
