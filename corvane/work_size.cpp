#include "corvane/work_size.hpp"

#include <sys/vfs.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <span>
#include <sstream>
#include <system_error>

#include "corvane/constants.hpp"
#include "corvane/input.hpp"
#include "corvane/run_checks.hpp"
#include "corvane/spec_file.hpp"
#include "corvane/spectrum.hpp"
#include "corvane/stick_files.hpp"
#include "corvane/transitions.hpp"
#include "rt/format.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace corvane {

namespace {

constexpr std::int64_t largest_count = std::numeric_limits<std::int64_t>::max();

// The record widths of the result files, line ends included. A stick or
// product-state row: the row number in at least 8 columns and six ES15.6
// values; the stick row then "  | " and its mode list, the product-state
// row four (or more) columns per selected mode. The stick file's header
// line ends in the 28 characters of "|  v(mode, original index) >"; the
// spectrum file's records are an I8 or A8 field and twelve 18-column ones.
constexpr int row_number_width = 8;
constexpr int values_width = 6 * 15;
constexpr int stick_header_tail = 2 + 28;
constexpr int stick_separator = 4;
constexpr int original_order_label = 15 + 75;
constexpr std::int64_t spectrum_record = 8 + 12 * 18 + 1;

int digits(std::int64_t v) {
  int d = 1;
  for (; v >= 10; v /= 10) ++d;
  return d;
}

// fixed + count * each, or the count that exceeds the 64-bit range.
ByteCount lines(std::int64_t fixed, std::int64_t count, std::int64_t each) {
  ByteCount b;
  std::int64_t rows = 0;
  if (__builtin_mul_overflow(count, each, &rows) || __builtin_add_overflow(rows, fixed, &b.bytes)) {
    b.bytes = largest_count;
    b.exceeds = true;
  }
  return b;
}

void add(ByteCount& sum, const ByteCount& b) {
  if (sum.exceeds || b.exceeds || __builtin_add_overflow(sum.bytes, b.bytes, &sum.bytes)) {
    sum.bytes = largest_count;
    sum.exceeds = true;
  }
}

// count things of each bytes, and count * b.
ByteCount bytes_of(std::int64_t count, std::int64_t each) { return lines(0, count, each); }
ByteCount times(std::int64_t count, const ByteCount& b) {
  if (b.exceeds) return b;
  return lines(0, count, b.bytes);
}

std::int64_t ceil_div(std::int64_t a, std::int64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

// The memory that an array of count elements of each bytes takes from the
// system once it is written (rt::detail::storage_bytes: a large one in whole
// huge pages).
ByteCount array_bytes(std::int64_t count, std::int64_t each) {
  ByteCount b = bytes_of(count, each);
  if (b.exceeds) return b;
  const std::size_t taken = rt::detail::storage_bytes(static_cast<std::size_t>(b.bytes));
  if (taken > static_cast<std::size_t>(largest_count)) return {largest_count, true};
  return {static_cast<std::int64_t>(taken), false};
}

// The arrays of a block of count states: the quantum numbers of the n
// selected modes, the energies, the factors and the intensities.
ByteCount block_arrays(std::int64_t count, std::int64_t n) {
  ByteCount b = array_bytes(count, 4 * n);
  for (int k = 0; k < 3; ++k) add(b, array_bytes(count, 8));
  return b;
}

// The memory of the run's ranks on rank 0's node. Every rank holds its
// program and libraries (node.rank_base). Rank 0 holds the spectrum grids
// of both types (w, fw, fwn), the broadening kernel of one type at a time,
// the Franck-Condon tables and the gathered block; alone, it formats the
// rows of its block a piece at a time (states_per_piece), and among ranks
// that send their rows it receives the text of a formatting rank's piece
// of the block. Every other rank holds the tables, its share of a block and
// the whole block it evaluates, and formats the rows of its piece of the
// block: a piece at a time when it writes them into the files itself, else
// the text of its whole piece twice (one travelling while it fills the
// other). A state of a block holds a quantum number per selected mode and
// three reals; the arrays of rank 0's block and of the other ranks' shares
// take a large block in whole huge pages (block_arrays), the whole block
// that another rank evaluates is plain vectors. points: the grid points of
// both types; row_bytes: the bytes of a state's two rows, the larger type.
void add_memory(WorkSize& work, const Run& run, const int points[2], std::int64_t row_bytes, const NodeMemory& node) {
  const InputFile& keys = run.keys;
  const std::int64_t n = run.cal.cal_nmode;
  const std::int64_t ranks = run.node.numprocs;
  const int node_ranks = std::max(node.ranks, 1);
  const std::int64_t others = node_ranks - 1;

  const ByteCount program = times(node_ranks, {std::max<std::int64_t>(node.rank_base, 0), false});

  const ByteCount grids = bytes_of(3 * (static_cast<std::int64_t>(points[0]) + points[1]), sizeof(double));

  ByteCount kernel;
  if (work.npoints[0] > 0 || work.npoints[1] > 0) {
    const double steps = std::floor(kernel_steps(keys.degauss, keys.dw));
    if (steps >= 0.0 && steps < 0x1p60)
      kernel = bytes_of(static_cast<std::int64_t>(steps) + 1, sizeof(double));
    else if (!(steps < 0.0))
      kernel = {largest_count, true};
  }

  // The level tables of the three types (rank 0: fc, fc2, fc2r, cal_fc2,
  // cal_fc2r, cal_ene and vj; the others receive four of them) and one
  // type's evaluator: its level tables and at most 2048 rows of prefixes.
  const std::int64_t levels = std::max(keys.maxvib + 1, 0);
  const std::int64_t entries = 3 * levels * n;
  const std::int64_t evaluator = levels * n * (2 * 8 + 4) + 2048 * (2 * 8 + 4 * n);
  ByteCount tables = bytes_of(entries, 6 * 8 + 4);
  add(tables, {evaluator, false});
  ByteCount other_tables = bytes_of(entries, 3 * 8 + 4);
  add(other_tables, {evaluator, false});
  add(tables, times(others, other_tables));

  const std::int64_t state = 4 * n + 3 * 8;
  const std::int64_t blocks = run.node.blocks;
  const std::int64_t formatted = states_per_piece(static_cast<std::size_t>(std::max<std::int64_t>(row_bytes, 1)));
  ByteCount block = block_arrays(blocks, n);
  if (ranks == 1) {
    add(block, bytes_of(std::min(blocks, formatted), row_bytes));
  } else {
    const std::int64_t piece = ceil_div(blocks, ranks - 1);
    if (!node.rows_in_place) add(block, bytes_of(piece, row_bytes));
    ByteCount other = block_arrays(ceil_div(blocks, ranks), n);
    add(other, bytes_of(blocks, state));
    add(other, node.rows_in_place ? bytes_of(std::min(piece, formatted), row_bytes)
                                  : times(2, bytes_of(piece, row_bytes)));
    add(block, times(others, other));
  }

  work.node_ranks = node_ranks;
  work.memory = {{"program and libraries", program},
                 {"spectrum grids", grids},
                 {"broadening kernel", kernel},
                 {"Franck-Condon tables", tables},
                 {"product-state blocks", block}};
  for (const MemoryPart& m : work.memory) add(work.memory_total, m.size);
}

// The grid points of a type's broadened spectrum, as its output lays them.
int grid_points(const TransitionEvaluator& evaluator, double sigma, double dw) {
  double lowest = 0.0, highest = 0.0;
  if (!evaluator.energy_range(lowest, highest)) return 0;
  ClassSpec s;
  lay_grid(s, lowest, highest, sigma, dw);
  return s.n;
}

const rt::Format count_line("(2X,A,I20)");
const rt::Format more_than_line("(2X,A,' more than',I20)");
constexpr std::size_t label_len = 34;

// The lines that report the work: counts, file sizes, free space, memory
// and the memory available.
std::vector<std::string> report(const WorkSize& work, std::optional<std::uintmax_t> free_bytes,
                                std::optional<std::uintmax_t> memory_bytes) {
  std::vector<std::string> out;
  const auto label = [](const std::string& text) { return rt::fit(text, label_len) + ":"; };
  const auto count = [&](const std::string& text, std::int64_t n) {
    out.push_back(rt::format_to_string(count_line, label(text), n));
  };
  const auto size = [&](const std::string& text, const ByteCount& b) {
    out.push_back(b.exceeds ? rt::format_to_string(more_than_line, label(text), largest_count)
                            : rt::format_to_string(count_line, label(text), b.bytes));
  };
  const auto known = [&](const std::string& text, std::optional<std::uintmax_t> bytes) {
    if (bytes)
      count(text, static_cast<std::int64_t>(std::min<std::uintmax_t>(*bytes, largest_count)));
    else
      out.push_back("  " + label(text) + " unknown");
  };
  count("Product states of emission", work.npoints[0]);
  count("Product states of absorption", work.npoints[1]);
  out.emplace_back("  Bytes of the result files of the run:");
  for (const ResultFile& f : work.files) size("  " + f.name, f.size);
  size("All result files", work.total);
  known("Bytes free in the output folder", free_bytes);
  out.push_back("  Bytes of memory of the run on this node (" + std::to_string(work.node_ranks) +
                (work.node_ranks == 1 ? " rank):" : " ranks):"));
  for (const MemoryPart& m : work.memory) size("  " + m.name, m.size);
  size("All memory", work.memory_total);
  known("Bytes of memory available", memory_bytes);
  return out;
}

// What a run that writes more than large_write_bytes is told: the figure in
// GB, and how to look before the writing and to write less.
std::vector<std::string> large_write_lines(const WorkSize& work, bool test) {
  const double gb = work.total.exceeds ? 9.223e9 : static_cast<double>(work.total.bytes) / 1e9;
  char figure[32];
  if (gb < 1000.0)
    std::snprintf(figure, sizeof figure, "%.1f GB", gb);
  else
    std::snprintf(figure, sizeof figure, "%.1f TB", gb / 1000.0);
  if (test)
    return {std::string("  NOTE : without test = .true. this run would write ") + figure + " of result files (" +
            size_text(work.total) + ")."};
  return {std::string("  NOTE : this run will write ") + figure + " of result files (" + size_text(work.total) +
              "), most of it the rows of its product states; the writing takes most of its time.",
          "  A run with test = .true. stops after these figures; a lower maxvib, higher fc_eps_emi and fc_eps_abs, "
          "or fewer modes (seps, freqeps) make it smaller."};
}

}  // namespace

std::string size_text(const ByteCount& b) {
  if (b.exceeds) return "more than 9.223E+18 bytes";
  return number_text(static_cast<double>(b.bytes)) + " bytes";
}

ByteCount stick_file_bytes(std::int64_t npt, int largest_n, int largest_quantum, int largest_mode) {
  const int wn = std::max(row_number_width, digits(npt));
  const int wq = std::max(2, digits(largest_quantum));
  const int wm = std::max(3, digits(largest_mode));
  // Each excited mode "q(mmm)" and a separator; the list closes with " >".
  // With no excited mode at all the list is the vibrationless "0" and " >".
  const int list = largest_n == 0 ? wq + 2 : (wq + wm + 3) * largest_n + 2;
  const std::int64_t header = (wn + values_width + stick_header_tail + 1) + 1;
  return lines(header, npt, wn + values_width + stick_separator + list + 1);
}

ByteCount product_file_bytes(std::int64_t npt, int nmd, int largest_mode) {
  const int wn = std::max(row_number_width, digits(npt));
  const std::int64_t column = largest_mode >= 1000 ? digits(largest_mode) + 1 : 4;
  // Both header lines are as long as a row: "Original order:" and 75 blanks
  // stand where the row number's blanks and the six values stand.
  static_assert(original_order_label == values_width);
  const std::int64_t record = wn + values_width + nmd * column + 1;
  return lines(2 * record + 1, npt, record);
}

ByteCount spectrum_file_bytes(int emission_points, int absorption_points) {
  return lines(spectrum_record, std::max(emission_points, absorption_points), spectrum_record);
}

WorkSize work_size(const Run& run, const NodeMemory& node) {
  WorkSize work;
  int largest_mode = 0;
  for (int k = 1; k <= run.cal.cal_nmode; ++k) largest_mode = std::max(largest_mode, run.cal.sorder(k));
  int points[2] = {0, 0};
  std::int64_t row_bytes = 0;
  const std::span<const int> ord(run.cal.sorder.data(), static_cast<std::size_t>(std::max(run.cal.cal_nmode, 0)));
  for (int type = 1; type <= 2; ++type) {
    const TransitionEvaluator evaluator(run.keys, run.vib, run.cal.cal_nmode, run.fc, type);
    const std::int64_t npt = evaluator.npoints();
    work.npoints[type - 1] = npt;
    points[type - 1] = grid_points(evaluator, run.keys.degauss, run.keys.dw);
    const StickFileNames names = stick_file_names(run.vib.prefix(type));
    work.files.push_back(
        {names.stick, stick_file_bytes(npt, evaluator.largest_excited(), evaluator.largest_quantum(), largest_mode)});
    work.files.push_back({names.product, product_file_bytes(npt, run.cal.cal_nmode, largest_mode)});
    const StickRows rows(run.cal.cal_nmode, npt, evaluator.largest_excited(), ord, evaluator.largest_quantum());
    row_bytes = std::max(row_bytes, static_cast<std::int64_t>(rows.stick_length() + rows.product_length()));
  }
  const ByteCount spectrum = spectrum_file_bytes(points[0], points[1]);
  work.files.push_back({spectrum_file, spectrum});
  if (run.keys.if_cal_isc) work.files.push_back({isc_file, spectrum});
  for (const ResultFile& f : work.files) add(work.total, f.size);
  add_memory(work, run, points, row_bytes, node);
  return work;
}

std::int64_t free_space_margin(const ByteCount& need) {
  constexpr std::int64_t least = 100000000;  // 100 MB
  return need.exceeds ? largest_count : std::max(need.bytes / 50, least);
}

void check_work_size(const Run& run, const WorkSize& work, std::optional<std::uintmax_t> free_bytes,
                     std::optional<std::uintmax_t> memory_bytes) {
  const InputFile& keys = run.keys;
  const std::vector<std::string> lines = report(work, free_bytes, memory_bytes);
  write_n_char(keys.ilog, "=", keys.nchar);
  for (const std::string& l : lines) {
    rt::write_line(keys.ilog, l);
    rt::write_line(rt::stdout_unit, l);
  }
  const bool large = work.total.exceeds || work.total.bytes > large_write_bytes;
  const auto now = number_text;
  const auto bytes_text = [](std::uintmax_t b) {
    return size_text(ByteCount{static_cast<std::int64_t>(std::min<std::uintmax_t>(b, largest_count)), false});
  };

  if (free_bytes) {
    const std::int64_t margin = free_space_margin(work.total);
    ByteCount need = work.total;
    add(need, ByteCount{margin, false});
    if (need.exceeds || static_cast<std::uintmax_t>(need.bytes) > *free_bytes)
      stop_on_data({
          "  ERROR : the result files of this run need " + size_text(work.total) + " and a margin of " +
              size_text(ByteCount{margin, false}) +
              " (2 % of their size, at least 100 MB) for other writers of the disk, but the output folder has " +
              bytes_text(*free_bytes) + " free.",
          "  The run has " + std::to_string(work.npoints[0]) + " emission and " + std::to_string(work.npoints[1]) +
              " absorption product states.",
          "  Fewer product states: lower maxvib (now " + std::to_string(keys.maxvib) + "), raise fc_eps_emi (now " +
              now(keys.fc_eps_emi) + ") and fc_eps_abs (now " + now(keys.fc_eps_abs) + "),",
          "  or select fewer modes with seps (now " + now(keys.seps) + ") and freqeps (now " + now(keys.freqeps) +
              "). A larger dw makes the spectrum file smaller.",
      });
  }

  if (memory_bytes &&
      (work.memory_total.exceeds || static_cast<std::uintmax_t>(work.memory_total.bytes) > *memory_bytes))
    stop_on_data({
        "  ERROR : this run needs " + size_text(work.memory_total) + " of memory on this node, but " +
            bytes_text(*memory_bytes) + " are available.",
        "  The broadening kernel reaches ten full widths (the full width now " +
            now(keys.degauss * fwhm_per_sigma * hartree_to_wavenumber) + " cm-1) in steps of dw (now " +
            now(keys.dw * hartree_to_wavenumber) + " cm-1):",
        "  a smaller fwhm or degauss, or a larger dw, makes it smaller, and a larger dw the spectrum grids too.",
        "  Smaller tables and blocks: lower maxvib (now " + std::to_string(keys.maxvib) +
            "), select fewer modes with seps (now " + now(keys.seps) + ") and freqeps (now " + now(keys.freqeps) +
            "),",
        "  or lower blocksize (now " + std::to_string(keys.blocksize) + ") or the ranks on this node (now " +
            std::to_string(work.node_ranks) + ").",
    });

  if (large)
    for (const std::string& l : large_write_lines(work, keys.test)) {
      rt::write_line(keys.ilog, l);
      rt::write_line(rt::stdout_unit, l);
    }
}

std::optional<std::uintmax_t> free_space_of_output_folder() {
  std::error_code error;
  const std::filesystem::space_info space = std::filesystem::space(".", error);
  if (error || space.available == static_cast<std::uintmax_t>(-1)) return std::nullopt;
  return space.available;
}

namespace {

// The value of the line "key:   <number> kB" of a file of /proc, in bytes.
std::optional<std::uintmax_t> kib_line(const char* path, const std::string& key) {
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind(key, 0) != 0) continue;
    std::istringstream fields(line.substr(key.size()));
    std::uintmax_t kib = 0;
    std::string unit;
    if (fields >> kib >> unit && unit == "kB") return kib * 1024;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uintmax_t> available_memory() { return kib_line("/proc/meminfo", "MemAvailable:"); }

std::optional<std::uintmax_t> peak_resident_memory() { return kib_line("/proc/self/status", "VmHWM:"); }

bool output_folder_shares_files() {
  struct statfs fs {};
  return ::statfs(".", &fs) == 0 && rt::identity_check_holds_on(fs.f_type);
}

}  // namespace corvane
