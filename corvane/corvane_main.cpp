#include "corvane/corvane_main.hpp"

#include <chrono>
#include <ctime>

#include "corvane/constants.hpp"
#include "corvane/fc_tables.hpp"
#include "corvane/francon.hpp"
#include "corvane/input.hpp"
#include "corvane/mode_tables.hpp"
#include "corvane/modes.hpp"
#include "corvane/run_checks.hpp"
#include "corvane/run_data.hpp"
#include "rt/format.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace corvane {

namespace {

const rt::Format begin_line("(2X,'node : ',I2,'   Begin:',2X,I4,'-',I2.2,'-',I2.2,1X,I2.2,':',I2.2,':',I2.2,'.',I3.3)");

std::string log_name(const InputFile& keys) { return std::string(rt::trim(rt::adjustl(keys.flog))); }

// The begin line of the timing: this rank and the local date and time.
void write_begin_time(int unit, int myid) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  rt::write(unit, begin_line, myid, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
            local.tm_sec, static_cast<int>(ms));
}

// Rank 0's start-up: keys, input, derived constants, atom count, the log
// with the echo of the input at its head, and the mode table with the
// selection.
void set_up(const std::vector<std::string>& args, Run& run) {
  InputFile& keys = run.keys;
  int iunit = 0;
  init(keys, run.vib, run.fc, iunit);

  const std::string input_name(rt::trim(rt::adjustl(rt::fit(args.empty() ? std::string() : args[0], file_name_len))));
  if (input_name.empty()) rt::runtime_error("no input file is named: run corvane <input file> under an MPI launcher");
  const std::vector<std::string> echo = readinput(input_name, keys);
  check_input(keys);

  // The log begins with the echo of the accepted keys.
  rt::open_write(keys.ilog, log_name(keys), rt::WriteMode::replace);
  for (const std::string& line : echo) rt::write_line(keys.ilog, line);
  rt::close(keys.ilog);

  if (keys.degauss == 0.0) keys.degauss = keys.fwhm / fwhm_per_sigma;
  keys.gamma = keys.fwhm;
  keys.coeff_emi = emission_prefactor * (keys.dipole_emi * keys.dipole_emi);
  keys.coeff_abs = absorption_prefactor * (keys.dipole_abs * keys.dipole_abs);

  read_atom(iunit, keys.dsfile, run.vib.natom);
  run.vib.nmode = 3 * run.vib.natom - 6;

  rt::open_write(keys.ilog, log_name(keys), rt::WriteMode::append);
  write_n_char(keys.ilog, "=", keys.nchar);
  rt::write_line(keys.ilog, "  Begin Time");
  if (keys.print_time) {
    write_n_char(keys.ilog, "-", keys.nchar);
    write_begin_time(keys.ilog, run.node.myid);
  }

  allocate_before_dush(run);
  read_dush(iunit, keys, run.vib, run.cal);
  allocate_before_cal_dush(run);
  get_cal_dush(keys, run.vib, run.cal);
}

}  // namespace

void corvane_main(const std::vector<std::string>& args, const MpiJob& job, RunEnding& ending) {
  Run run;
  run.node.myid = job.rank();
  run.node.numprocs = job.size();
  const bool rank0 = run.node.myid == 0;

  if (rank0) set_up(args, run);

  // Every rank learns the number of selected modes; without any the run
  // stops on every rank.
  mpi::barrier();
  mpi::bcast(&run.cal.cal_nmode, 1);
  int info = 0;
  check_cal_nmode(run.keys, run.cal.cal_nmode, rank0, info);
  if (info == 1) {
    ending.all_ranks_stop = true;
    rt::error_exit(rt::exit_data_error);
  }
  mpi::barrier();

  if (rank0) {
    output_dush(run.keys, run.vib);
    output_cal_dush(run.keys, run.vib, run.cal);
    get_factorial(run.keys.maxvib, run.factorial);
    get_fc(run.keys, run.cal, run.factorial, run.vib, run.fc);
    output_fc(run.keys, run.cal, run.fc);
  }
  // The run checks, the distributed enumeration and the spectra follow here.
  if (rank0) rt::close(run.keys.ilog);
}

}  // namespace corvane
