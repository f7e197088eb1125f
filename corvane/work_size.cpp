#include "corvane/work_size.hpp"

#include <algorithm>
#include <filesystem>
#include <limits>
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

// The grid points of a type's broadened spectrum, as its output sets them:
// from the lowest transition energy less the margin to the highest plus it.
int grid_points(const TransitionEvaluator& evaluator, double dw) {
  double lowest = 0.0, highest = 0.0;
  if (!evaluator.energy_range(lowest, highest)) return 0;
  ClassSpec s;
  s.dw = dw;
  s.wmax = highest + spectrum_margin;
  s.wmin = lowest - spectrum_margin;
  set_grid(s);
  return s.n;
}

const rt::Format count_line("(2X,A,I20)");
const rt::Format more_than_line("(2X,A,' more than',I20)");
constexpr std::size_t label_len = 34;

// A size for a message: "3.520E+15 bytes", or more than the 64-bit range.
std::string size_text(const ByteCount& b) {
  if (b.exceeds) return "more than 9.223E+18 bytes";
  return number_text(static_cast<double>(b.bytes)) + " bytes";
}

// The lines that report the work: counts, file sizes, free space.
std::vector<std::string> report(const WorkSize& work, std::optional<std::uintmax_t> free_bytes) {
  std::vector<std::string> out;
  const auto label = [](const std::string& text) { return rt::fit(text, label_len) + ":"; };
  const auto count = [&](const std::string& text, std::int64_t n) {
    out.push_back(rt::format_to_string(count_line, label(text), n));
  };
  count("Product states of emission", work.npoints[0]);
  count("Product states of absorption", work.npoints[1]);
  out.emplace_back("  Bytes of the result files of the run:");
  for (const ResultFile& f : work.files) {
    const ByteCount& b = f.size;
    out.push_back(b.exceeds ? rt::format_to_string(more_than_line, label("  " + f.name), largest_count)
                            : rt::format_to_string(count_line, label("  " + f.name), b.bytes));
  }
  if (work.total.exceeds)
    out.push_back(rt::format_to_string(more_than_line, label("All result files"), largest_count));
  else
    count("All result files", work.total.bytes);
  if (free_bytes)
    count("Bytes free in the output folder", static_cast<std::int64_t>(std::min<std::uintmax_t>(*free_bytes, largest_count)));
  else
    out.push_back("  " + label("Bytes free in the output folder") + " unknown");
  return out;
}

}  // namespace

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

WorkSize work_size(const Run& run) {
  WorkSize work;
  int largest_mode = 0;
  for (int k = 1; k <= run.cal.cal_nmode; ++k) largest_mode = std::max(largest_mode, run.cal.sorder(k));
  int points[2] = {0, 0};
  for (int type = 1; type <= 2; ++type) {
    const TransitionEvaluator evaluator(run.keys, run.vib, run.cal.cal_nmode, run.fc, type);
    const std::int64_t npt = evaluator.npoints();
    work.npoints[type - 1] = npt;
    points[type - 1] = grid_points(evaluator, run.keys.dw);
    const StickFileNames names = stick_file_names(run.vib.prefix(type));
    work.files.push_back(
        {names.stick, stick_file_bytes(npt, evaluator.largest_excited(), evaluator.largest_quantum(), largest_mode)});
    work.files.push_back({names.product, product_file_bytes(npt, run.cal.cal_nmode, largest_mode)});
  }
  const ByteCount spectrum = spectrum_file_bytes(points[0], points[1]);
  work.files.push_back({spectrum_file, spectrum});
  if (run.keys.if_cal_isc) work.files.push_back({isc_file, spectrum});
  for (const ResultFile& f : work.files) add(work.total, f.size);
  return work;
}

void check_work_size(const Run& run, const WorkSize& work, std::optional<std::uintmax_t> free_bytes) {
  const InputFile& keys = run.keys;
  const std::vector<std::string> lines = report(work, free_bytes);
  write_n_char(keys.ilog, "=", keys.nchar);
  for (const std::string& l : lines) {
    rt::write_line(keys.ilog, l);
    rt::write_line(rt::stdout_unit, l);
  }
  if (keys.test || !free_bytes) return;
  if (!work.total.exceeds && static_cast<std::uintmax_t>(work.total.bytes) <= *free_bytes) return;

  const auto now = number_text;
  stop_on_data({
      "  ERROR : the result files of this run need " + size_text(work.total) + ", but the output folder has " +
          size_text(ByteCount{static_cast<std::int64_t>(std::min<std::uintmax_t>(*free_bytes, largest_count)), false}) +
          " free.",
      "  The run has " + std::to_string(work.npoints[0]) + " emission and " + std::to_string(work.npoints[1]) +
          " absorption product states.",
      "  Fewer product states: lower maxvib (now " + std::to_string(keys.maxvib) + "), raise fc_eps_emi (now " +
          now(keys.fc_eps_emi) + ") and fc_eps_abs (now " + now(keys.fc_eps_abs) + "),",
      "  or select fewer modes with seps (now " + now(keys.seps) + ") and freqeps (now " + now(keys.freqeps) +
          "). A larger dw makes the spectrum file smaller.",
  });
}

std::optional<std::uintmax_t> free_space_of_output_folder() {
  std::error_code error;
  const std::filesystem::space_info space = std::filesystem::space(".", error);
  if (error || space.available == static_cast<std::uintmax_t>(-1)) return std::nullopt;
  return space.available;
}

}  // namespace corvane
