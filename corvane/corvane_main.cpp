#include "corvane/corvane_main.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/constants.hpp"
#include "corvane/exchange.hpp"
#include "corvane/fc_tables.hpp"
#include "corvane/francon.hpp"
#include "corvane/input.hpp"
#include "corvane/mode_tables.hpp"
#include "corvane/modes.hpp"
#include "corvane/mpi_job.hpp"
#include "corvane/output_files.hpp"
#include "corvane/progress.hpp"
#include "corvane/run_checks.hpp"
#include "corvane/run_data.hpp"
#include "corvane/spec_file.hpp"
#include "corvane/spectrum.hpp"
#include "corvane/stick_files.hpp"
#include "corvane/transitions.hpp"
#include "corvane/work_size.hpp"
#include "rt/format.hpp"
#include "rt/inputs_and_outputs.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace corvane {

namespace {

const rt::Format begin_line("(2X,'node : ',I2,'   Begin:',2X,I4,'-',I2.2,'-',I2.2,1X,I2.2,':',I2.2,':',I2.2,'.',I3.3)");
const rt::Format memory_stop("(2X,'insufficient virtual memory, myid = ',I4,', ierr = ',I2,' . STOP!')");
const rt::Format rate_au("(2X,'Emission rate is: ',E20.7,1X,'au')");
const rt::Format rate_per_s("(2X,'Emission rate is: ',E20.7,1X,'s-1')");
const rt::Format total_time("('  Total time is',F12.3,1X,A)", rt::Format::WideValues::readable);
const rt::Format one_error("(2X,'There is ',I8,1X,'ERROR')");
const rt::Format errors("(2X,'There are',I8,1X,'ERRORs')");

using Clock = std::chrono::steady_clock;

// The F20.11 fields of the rate in ns-1 and of the lifetime widen, as the
// program's other fields do, when their value needs more than 20 columns (a
// lifetime of 1e8 ns or more), so that they never turn into asterisks.
const rt::Format shortest_fixed("(F0.11)");

rt::Format fixed_line(std::string_view label, double value, std::string_view unit) {
  const std::size_t width = std::max<std::size_t>(20, rt::format_to_string(shortest_fixed, value).size());
  return rt::Format("(2X,'" + std::string(label) + "',F" + std::to_string(width) + ".11,1X,'" + std::string(unit) +
                    "')");
}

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
  require_inputs_apart_from_outputs(input_name, keys, run.vib);
  rt::require_openable_inputs({{"dsfile, the result file to read,", std::string(rt::trim(rt::adjustl(keys.dsfile)))}});

  // The log begins with the echo of the accepted keys.
  rt::open_write(keys.ilog, log_name(keys), rt::WriteMode::replace);
  for (const std::string& line : echo) rt::write_line(keys.ilog, line);
  rt::close(keys.ilog);

  keys.width_from_fwhm = keys.degauss == 0.0;
  if (keys.width_from_fwhm) keys.degauss = keys.fwhm / fwhm_per_sigma;
  keys.gamma = keys.fwhm;
  keys.coeff_emi = emission_prefactor * (keys.dipole_emi * keys.dipole_emi);
  keys.coeff_abs = absorption_prefactor * (keys.dipole_abs * keys.dipole_abs);

  // 3 natom - 6 vibrations, or 3 natom - 5 for a molecule linear in both
  // states.
  read_atom(iunit, keys.dsfile, run.vib.natom, run.vib.nmode);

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

// Rank 0's Franck-Condon phase: the mode tables, the Franck-Condon tables
// and their report, the block length and the run checks. node: what the
// memory of the job's ranks on rank 0's node depends on besides the run.
void franck_condon_phase(Run& run, const NodeMemory& node) {
  output_dush(run.keys, run.vib);
  output_cal_dush(run.keys, run.vib, run.cal);
  get_factorial(run.keys.maxvib, run.factorial);
  get_fc(run.keys, run.cal, run.factorial, run.vib, run.fc);
  output_fc(run.keys, run.cal, run.fc);
  warn_of_short_modes(run.keys, run.cal, run.fc);
  check_testpoints(run.keys, run.fc);

  // numprocs times blocksize, but no longer than the longer type.
  const std::int64_t longest = std::max(run.fc.npoints(1), run.fc.npoints(2));
  const std::int64_t np = run.node.numprocs;
  run.node.blocks = run.keys.blocksize > longest / np ? longest : np * run.keys.blocksize;

  check_finite_results(run);
  check_spectrum_grid(run);
  warn_of_unresolved_width(run.keys);
  // What each rank holds besides the data of the run's parts: the program,
  // its libraries and the MPI library as rank 0 has held them at most so far
  // (with the input, the head of the result file as it was read and the
  // tables, whose code has run), and a megabyte for what the enumeration
  // touches first (its code, the writers', the MPI library's transfers: 0.1
  // to 0.6 MiB measured).
  constexpr std::int64_t touched_later = std::int64_t{1} << 20;
  NodeMemory counted = node;
  counted.rank_base = static_cast<std::int64_t>(peak_resident_memory().value_or(0)) + touched_later;
  const WorkSize work = work_size(run, counted);
  check_work_size(run, work, free_space_of_output_folder(), available_memory());
  if (run.keys.print_time) check_cal_time(run, size_text(work.total));
}

// Rank 0's output of one transition type while its blocks are gathered: the
// stick files, written block by block in product-state order, and the
// broadened spectrum, accumulated block by block. The spectrum's grid comes
// first, from the type's lowest and highest transition energies.
class TypeOutput {
public:
  TypeOutput(Run& run, TransitionEvaluator& evaluator, int type)
      : files_(run.vib.prefix(type), run.cal.cal_nmode, evaluator.npoints(), evaluator.largest_excited(),
               run.cal.sorder, evaluator.largest_quantum()),
        type_(type) {
    ClassSpec& s = run.vib.spec(type);
    s.dw = run.keys.dw;
    double lowest = 0.0, highest = 0.0;
    if (evaluator.energy_range(lowest, highest)) {
      lay_grid(s, lowest, highest, run.keys.degauss, run.keys.dw);
      broadening_.emplace(run.keys.degauss, s);
    } else {
      s.n = 0;
      mod_class::allocate_spec(s);
    }
  }

  // The next rows of both files, in product-state order: count states, or
  // their rows already formatted.
  void add(std::int64_t count, const int* vj, const double* ene, const double* fc2, const double* spec) {
    files_.add(count, vj, ene, fc2, spec);
  }
  void write(std::string_view stick, std::string_view product) { files_.write(stick, product); }
  const StickFiles& files() const { return files_; }

  // The lines of the gathered block, in order, into the spectrum.
  void broaden(const Run& run) {
    const TranData& t = run.tran;
    if (broadening_) broadening_->add(run.node.nblock, t.tot_tran_ene.data(), t.tot_tran_spec.data());
  }

  // Ends the stick files and normalises the spectrum; a type without states
  // or without any intensity says so in the log.
  void finish(const InputFile& keys) {
    files_.close();
    const char* name = type_ == 1 ? "emission" : "absorption";
    if (!broadening_)
      rt::write_line(keys.ilog, std::string("  No ") + name + " product state: the " + name +
                                    " spectrum has no grid points.");
    else if (!broadening_->finish())
      rt::write_line(keys.ilog, std::string("  Every ") + name + " intensity is 0: the normalised " + name +
                                    " spectrum is 0.");
  }

private:
  StickFiles files_;
  std::optional<Broadening> broadening_;
  int type_;
};

// The product states of one type, block by block: every rank evaluates its
// share of the block for the rate; the formatting ranks (see ShareExchange)
// evaluate the block and turn their pieces of it into the finished rows of
// both files, which they write in place (on one node) or send to rank 0;
// rank 0 evaluates the whole block too, adds its lines to the spectrum and
// writes the pieces that come to it rank by rank. The formatting ranks do not
// wait for rank 0: they go on with the next block while their rows travel.
// Rank 0 adds the emission rate from the whole block it holds, in chunks
// that the product states fix (RateSum); the rates of the other ranks'
// shares only tell it that their pieces are done.
void evaluate_type(Run& run, int type, RateSum& rate, Progress* progress) {
  NodeInfo& node = run.node;
  TranData& tran = run.tran;
  TransitionEvaluator evaluator(run.keys, run.vib, run.cal.cal_nmode, run.fc, type);
  const int n = run.cal.cal_nmode;
  const StickRows rows(n, evaluator.npoints(), evaluator.largest_excited(),
                       std::span<const int>(run.cal.sorder.data(), static_cast<std::size_t>(n)),
                       evaluator.largest_quantum());
  const std::size_t ls = rows.stick_length();
  std::optional<TypeOutput> output;
  if (node.myid == 0) output.emplace(run, evaluator, type);
  StickFilesInPlace in_place(rows);
  const bool rows_in_place = write_rows_in_place(run, output ? &output->files() : nullptr, in_place);
  ShareExchange exchange(run, ls + rows.product_length(), rows_in_place);
  const bool shared = node.numprocs > 1;
  // Rows of a piece: the stick rows, then the product-state rows.
  const auto write_piece = [&](std::string_view text, std::int64_t count) {
    const std::size_t split = static_cast<std::size_t>(count) * ls;
    output->write(text.substr(0, split), text.substr(split));
  };
  const std::int64_t npoints = run.fc.npoints(type);
  for (node.startblock = 1; node.startblock <= npoints; node.startblock = node.endblock + 1) {
    node.endblock = npoints - node.startblock < node.blocks ? npoints : node.startblock + node.blocks - 1;
    node.nblock = node.endblock - node.startblock + 1;
    split_block(run);
    // Rank 0's share is the start of the block: it is evaluated in place, and
    // on several ranks the rest of the block after it, for the spectrum.
    const int me = node.myid;
    if (me == 0) {
      tran.nod_rate = evaluator.evaluate(node.str_num(0), node.cal_num(0), tran.tot_tran_vj.data(),
                                         tran.tot_tran_ene.data(), tran.tot_tran_fc2.data(), tran.tot_tran_spec.data());
      const std::int64_t at = node.cal_num(0);
      if (shared)
        evaluator.evaluate(node.startblock + at, node.nblock - at, tran.tot_tran_vj.data() + at * n,
                           tran.tot_tran_ene.data() + at, tran.tot_tran_fc2.data() + at,
                           tran.tot_tran_spec.data() + at);
    } else {
      tran.nod_rate = evaluator.evaluate(node.str_num(me), node.cal_num(me), tran.nod_tran_vj.data(),
                                         tran.nod_tran_ene.data(), tran.nod_tran_fc2.data(), tran.nod_tran_spec.data());
    }
    if (!shared) {
      // One rank: its share, the whole block, is evaluated already.
      output->add(node.nblock, tran.tot_tran_vj.data(), tran.tot_tran_ene.data(), tran.tot_tran_fc2.data(),
                  tran.tot_tran_spec.data());
    } else if (exchange.formats()) {
      ShareExchange::Piece piece = exchange.piece(run);
      const std::int64_t at = piece.offset;
      evaluator.evaluate(node.startblock, node.nblock, piece.vj, piece.ene, piece.fc2, piece.spec);
      if (rows_in_place)
        in_place.add(piece.first, piece.count, piece.vj + at * n, piece.ene + at, piece.fc2 + at, piece.spec + at);
      else
        rows.format(piece.first, piece.count, piece.vj + at * n, piece.ene + at, piece.fc2 + at, piece.spec + at,
                    piece.text, piece.text + piece.count * static_cast<std::int64_t>(ls));
      exchange.send(run, piece);
      continue;
    }
    output->broaden(run);
    tran.tot_rate(0) = tran.nod_rate;
    if (type == 1) rate.add(node.nblock, tran.tot_tran_spec.data());
    for (int p = 1; p < node.numprocs; ++p) {
      std::int64_t count = 0;
      const std::string_view text = exchange.receive(run, p, count);
      if (!rows_in_place) write_piece(text, count);
    }
    if (progress != nullptr) progress->written(node.nblock);
  }
  exchange.finish();
  mpi::barrier();
  if (output) output->finish(run.keys);
  mpi::barrier();
}

// The closing lines of the log: rate, lifetime, time and error count.
void write_closing_lines(const Run& run, double emirate, double elapsed_ms) {
  const InputFile& keys = run.keys;
  const int u = keys.ilog;
  write_n_char(u, "=", keys.nchar);
  const double per_s = emirate / au_time_s;
  const double per_ns = per_s / 1e9;
  rt::write(u, rate_au, emirate);
  rt::write(u, rate_per_s, per_s);
  rt::write(u, fixed_line("Emission rate is: ", per_ns, "ns-1"), per_ns);
  rt::write(u, fixed_line("Lifetime      is: ", 1.0 / per_ns, "ns"), 1.0 / per_ns);
  if (keys.print_time) {
    write_n_char(u, "=", keys.nchar);
    if (elapsed_ms > 1000.0)
      rt::write(u, total_time, elapsed_ms / 1000.0, "s");
    else
      rt::write(u, total_time, elapsed_ms, "ms");
  }
  write_n_char(u, "=", keys.nchar);
  if (keys.nerr > 0) {
    if (keys.nerr == 1)
      rt::write(u, one_error, keys.nerr);
    else
      rt::write(u, errors, keys.nerr);
    rt::write_line(u, "  Please find the key word ERROR in the log file!");
    write_n_char(u, "=", keys.nchar);
  }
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

  // The rows go into the files in place on one node, where the file system
  // lets the other ranks open them (write_rows_in_place).
  NodeMemory node;
  node.ranks = mpi::ranks_on_node();
  node.rows_in_place = node.ranks == run.node.numprocs && output_folder_shares_files();
  if (rank0) franck_condon_phase(run, node);

  allocate_mpi_variable(run);
  allocate_nodes(run);
  if (run.keys.test) {
    if (rank0) rt::write_line(run.keys.ilog, "  End testing, stop!");
    return;
  }

  int ierr = 0;
  allocate_trans_variable(run, ierr);
  if (ierr != 0) {
    rt::write(rt::stdout_unit, memory_stop, run.node.myid, ierr);
    rt::error_exit(rt::exit_data_error);
  }

  const Clock::time_point start = Clock::now();
  std::optional<Progress> progress;
  if (rank0) progress.emplace(run.fc.npoints(1) + run.fc.npoints(2), start);
  RateSum rate;
  for (int type = 1; type <= 2; ++type) evaluate_type(run, type, rate, progress ? &*progress : nullptr);
  const double emirate = rate.total();
  if (rank0) {
    progress->finish();
    check_rate(emirate);
    write_spec(run.vib.spec(1), run.vib.spec(2), run.keys);
    write_closing_lines(run, emirate, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }

  deallocate_mpi_variable(run);
  deallocate_nodes(run);
  deallocate_trans_variable(run);
}

}  // namespace corvane
