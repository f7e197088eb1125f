/*
 * Turns product states into two text files whose rows have a constant length within each file.
 * StickRows settles the column widths once, from the largest values the run will hold, and then
 * formats both rows of a state into buffers supplied by the caller. StickFiles opens the files,
 * writes the headers and appends rows in order, so its calls run constructor, add or write, close.
 * StickFilesInPlace uses the same row layout but computes each piece's byte offset from its row
 * number. Both writers share one loop that cuts the work into pieces.
 */
#include "corvane/stick_files.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "corvane/constants.hpp"
#include "rt/fixed_fields.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace corvane {

namespace {

// The six values of a row are ES15.6 fields.
constexpr int value_width = 15;
constexpr int value_digits = 6;

// Same order as the value array filled in StickRows::format; the headers print these in 15-column
// fields to match value_width.
const char* const value_labels[] = {"energy(au)", "energy(cm-1)", "energy(eV)", "energy(nm)", "FC2", "spec"};

// Iw of a quantum number: the common one-digit numbers directly, the others
// as any integer field.
inline void put_small(char* out, int v, int w) {
  // A width of at least 2 leaves a blank before the digit: 7 in width 4 becomes three blanks and
  // "7". Negative numbers and those above 9 go to put_int.
  if (v >= 0 && v <= 9 && w >= 2) {
    rt::put_blanks(out, w - 1);
    out[w - 1] = static_cast<char>('0' + v);
  } else {
    rt::put_int(out, v, w);
  }
}

// Counts decimal digits by repeated division: 0 to 9 give 1, and 1000 gives 4.
int digits(std::int64_t v) {
  int d = 1;
  for (; v >= 10; v /= 10) ++d;
  return d;
}

// A descriptor with its count or width: edit("I", 8) is "I8".
std::string edit(std::string_view text, std::int64_t n) {
  std::string s(text);
  s += std::to_string(n);
  return s;
}

}  // namespace

void search_largest_n(int nmd, std::int64_t npt, const int* tran_vj, rt::Array<int, 1>& num_tran_vj, int& largest_n) {
  largest_n = 0;
  for (std::int64_t i = 1; i <= npt; ++i) {
    // The quantum numbers lie state after state, nmd per state, so the 1-based state i starts at
    // (i - 1) * nmd.
    const int* column = tran_vj + (i - 1) * nmd;
    int count = 0;
    for (int m = 0; m < nmd; ++m)
      if (column[m] > 0) ++count;
    num_tran_vj(i) = count;
    largest_n = std::max(largest_n, count);
  }
}

StickRows::StickRows(int nmd, std::int64_t npt, int largest_n, std::span<const int> ord, int largest_quantum)
    : nmd_(nmd), largest_n_(largest_n), ord_(ord.begin(), ord.end()) {
  int largest_mode = 0;
  for (int m : ord_) largest_mode = std::max(largest_mode, m);
  // The minimum widths hold until a value outgrows them: npt = 99999999 still fits 8 columns,
  // while 100000000 needs 9.
  wn_ = std::max(8, digits(npt));
  wq_ = std::max(2, digits(largest_quantum));
  wm_ = std::max(3, digits(largest_mode));
  // The product file's header prints the mode numbers in these columns, so the extra column keeps
  // them apart: mode 1000 gives width 5.
  wc_ = largest_mode >= 1000 ? digits(largest_mode) + 1 : 4;
  head_ = wn_ + 6 * value_width;
  // The mode list: "0" alone for the vibrationless state, else the excited
  // modes' items "q(mode)" separated by commas, each list padded so that the
  // closing " >" of every row stands in the same column.
  const int item = wq_ + wm_ + 2;
  // Each item counts one more character for its comma or padding. With wq = 2, wm = 3 and
  // largest_n = 3, item is 7 and field is 8 * 3 + 2 = 26, which makes empty_pad 22.
  const int field = (item + 1) * largest_n_ + 2;
  empty_pad_ = std::max(0, field - wq_ - 2);
  // These terms must add up to exactly what format writes, since rows are placed by this length.
  // Continuing the example with wn = 8: 98 + 4 + 2 + 22 + 2 + 1 = 129 bytes, the 4 being the "  |
  // " separator and the last 3 the " >" and newline.
  stick_length_ = static_cast<std::size_t>(head_ + 4 + wq_ + empty_pad_ + 2 + 1);
  const auto item_mode = static_cast<std::size_t>(wm_ + 2);
  // The bracketed mode numbers are the same for every state, so they are rendered once here and
  // format merely copies them.
  mode_text_.resize(ord_.size() * item_mode);
  for (std::size_t m = 0; m < ord_.size(); ++m) {
    char* t = mode_text_.data() + m * item_mode;
    t[0] = '(';
    rt::put_int(t + 1, ord_[m], wm_);
    t[wm_ + 1] = ')';
  }
  product_length_ = static_cast<std::size_t>(head_ + nmd_ * wc_ + 1);
}

void StickRows::format(std::int64_t first, std::int64_t count, const int* vj, const double* ene, const double* fc2,
                       const double* spec, char* stick, char* product) const {
  const int item = wq_ + wm_ + 2;
  for (std::int64_t s = 0; s < count; ++s, stick += stick_length_, product += product_length_) {
    double value[6];
    const double e = ene[s];
    value[0] = e;
    value[1] = e * hartree_to_wavenumber;
    value[2] = e * hartree_to_ev;
    value[3] = nm_per_wavenumber / value[1];
    value[4] = fc2[s];
    value[5] = spec[s];
    char* p = stick;
    rt::put_int(p, first + s, wn_);
    p += wn_;
    for (double x : value) {
      rt::put_es(p, x, value_width, value_digits);
      p += value_width;
    }
    // The copy has to wait until the row number and all six values are in the stick row.
    std::memcpy(product, stick, static_cast<std::size_t>(head_));

    const int* column = vj + s * nmd_;
    std::memcpy(p, "  | ", 4);
    p += 4;
    int k = 0;
    for (int m = 0; m < nmd_; ++m) {
      if (column[m] <= 0) continue;
      if (k++ > 0) *p++ = ',';
      put_small(p, column[m], wq_);
      p += wq_;
      std::memcpy(p, mode_text_.data() + static_cast<std::size_t>(m) * static_cast<std::size_t>(wm_ + 2),
                  static_cast<std::size_t>(wm_ + 2));
      p += wm_ + 2;
    }
    // Fills the places of the modes this state does not excite. With item = 7 and largest_n = 3,
    // one excited mode takes 7 characters plus 17 blanks, and three take 23 plus 1: 24 either way.
    int pad = (item + 1) * (largest_n_ - k) + 1;
    if (k == 0) {
      rt::put_int(p, 0, wq_);
      p += wq_;
      pad = empty_pad_;
    }
    rt::put_blanks(p, pad);
    p += pad;
    std::memcpy(p, " >\n", 3);

    // Unlike the mode list, this row also shows the modes with quantum number 0, so a column's
    // position identifies its mode.
    char* q = product + head_;
    for (int m = 0; m < nmd_; ++m, q += wc_) put_small(q, column[m], wc_);
    *q = '\n';
  }
}

std::int64_t states_per_piece(std::size_t row_bytes) {
  constexpr std::size_t piece_bytes = std::size_t{1} << 20;
  // Rows of 129 and 119 bytes give 1048576 / 248 = 4228 states. The lower bound of 1 keeps the
  // piece loop advancing even when a single row exceeds a piece.
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(piece_bytes / std::max<std::size_t>(row_bytes, 1)));
}

StickFileNames stick_file_names(std::string_view pre) {
  const std::string stem = "spec.sums." + std::string(rt::trim(pre));
  return {stem + ".dirac.dat", stem + ".dat"};
}

StickFiles::StickFiles(std::string_view pre, int nmd, std::int64_t npt, int largest_n, const rt::Array<int, 1>& ord,
                       int largest_quantum)
    : rows_(nmd, npt, largest_n, std::span<const int>(ord.data(), static_cast<std::size_t>(std::max(nmd, 0))),
            largest_quantum) {
  std::vector<int> modes(ord.data(), ord.data() + std::max(nmd, 0));
  const std::string n_field = edit("I", rows_.number_width());
  // Without modes the column descriptor is left out entirely; five modes of width 4 give ",5I4".
  const std::string columns = nmd > 0 ? edit(",", nmd) + edit("I", rows_.column_width()) : std::string();

  const StickFileNames names = stick_file_names(pre);
  rt::open_write(stick_unit, names.stick, rt::WriteMode::atomic);
  product_unit_ = rt::get_free_fid();
  rt::open_write(product_unit_, names.product, rt::WriteMode::atomic);
  open_ = true;

  // The parenthesis stays open here; each of the two formats built from this text adds its own
  // ending.
  const std::string labels = edit("(A", rows_.number_width()) + ",6A15";
  const auto& v = value_labels;
  rt::write(stick_unit, rt::Format(labels + ",2X,A)"), "n", v[0], v[1], v[2], v[3], v[4], v[5],
            "|  v(mode, original index) >");
  rt::write_line(stick_unit, "");

  // The 15 characters of the title and the 75 blanks span the six value columns, so the mode
  // numbers start right above their quantum numbers.
  rt::write(product_unit_, rt::Format(edit("(", rows_.number_width()) + "X,'Original order:',75X" + columns + ")"),
            std::span<const int>(modes));
  std::vector<int> index(static_cast<std::size_t>(std::max(nmd, 0)));
  for (int m = 0; m < nmd; ++m) index[static_cast<std::size_t>(m)] = m + 1;
  rt::write(product_unit_, rt::Format(labels + columns + ")"), "n", v[0], v[1], v[2], v[3], v[4], v[5],
            std::span<const int>(index));
  rt::write_line(product_unit_, "");
}

namespace {

// The rows of count states numbered first.., formatted a piece of about
// a megabyte at a time into the two buffers (grown once), each piece
// handed to put(first row, stick text, product text) while it is still in
// the cache.
template <class Put>
void format_in_pieces(const StickRows& rows, std::int64_t first, std::int64_t count, const int* tran_vj,
                      const double* tran_ene, const double* tran_fc2, const double* tran_spec,
                      std::vector<char>& stick_text, std::vector<char>& product_text, Put put) {
  if (count <= 0) return;
  const std::size_t ls = rows.stick_length(), lp = rows.product_length();
  const std::int64_t longest = std::min(count, states_per_piece(ls + lp));
  // Testing one buffer is enough because both are resized together for the same number of states.
  if (stick_text.size() < static_cast<std::size_t>(longest) * ls) {
    stick_text.resize(static_cast<std::size_t>(longest) * ls);
    product_text.resize(static_cast<std::size_t>(longest) * lp);
  }
  for (std::int64_t done = 0; done < count;) {
    const std::int64_t n = std::min(longest, count - done);
    // The quantum numbers advance by a whole column per state, the other arrays by one element.
    rows.format(first + done, n, tran_vj + done * rows.modes(), tran_ene + done, tran_fc2 + done, tran_spec + done,
                stick_text.data(), product_text.data());
    put(first + done, std::string_view(stick_text.data(), static_cast<std::size_t>(n) * ls),
        std::string_view(product_text.data(), static_cast<std::size_t>(n) * lp));
    done += n;
  }
}

}  // namespace

void StickFiles::add(std::int64_t count, const int* tran_vj, const double* tran_ene, const double* tran_fc2,
                     const double* tran_spec) {
  // next_row_ is passed by value as the first row, so write can advance it after each piece
  // without disturbing the numbering of this call.
  format_in_pieces(rows_, next_row_, count, tran_vj, tran_ene, tran_fc2, tran_spec, stick_text_, product_text_,
                   [this](std::int64_t, std::string_view stick, std::string_view product) { write(stick, product); });
}

rt::SharedFile StickFiles::share_stick() const { return rt::share_file(stick_unit); }
rt::SharedFile StickFiles::share_product() const { return rt::share_file(product_unit_); }

bool StickFilesInPlace::open(const rt::SharedFile& stick, const rt::SharedFile& product) {
  stick_start_ = stick.size;
  product_start_ = product.size;
  // Kept in a variable so that the product file is opened even when the stick file fails.
  const bool stick_open = stick_.open(stick);
  return product_.open(product) && stick_open;
}

void StickFilesInPlace::add(std::int64_t first, std::int64_t count, const int* tran_vj, const double* tran_ene,
                            const double* tran_fc2, const double* tran_spec) {
  const auto ls = static_cast<std::int64_t>(rows_.stick_length());
  const auto lp = static_cast<std::int64_t>(rows_.product_length());
  format_in_pieces(rows_, first, count, tran_vj, tran_ene, tran_fc2, tran_spec, stick_text_, product_text_,
                   [&](std::int64_t row, std::string_view stick, std::string_view product) {
                     // Rows count from 1: with 129-byte rows, row 3 starts 258 bytes after the
                     // header.
                     stick_.write_at(stick_start_ + (row - 1) * ls, stick);
                     product_.write_at(product_start_ + (row - 1) * lp, product);
                   });
}

void StickFiles::write(std::string_view stick, std::string_view product) {
  rt::write_text(stick_unit, stick);
  rt::write_text(product_unit_, product);
  // The count comes from the stick text alone, so callers must pass whole rows for numbering to
  // stay right.
  next_row_ += static_cast<std::int64_t>(stick.size() / rows_.stick_length());
}

void StickFiles::close() {
  if (!open_) return;
  rt::close(stick_unit);
  rt::close(product_unit_);
  open_ = false;
}

void write_trans(std::int64_t npt, int nmd, const int* tran_vj, const double* tran_ene, const double* tran_fc2,
                 const double* tran_spec, const rt::Array<int, 1>& ord, std::string_view pre) {
  rt::Array<int, 1> num_tran_vj("num_tran_vj", npt);
  int largest_n = 0;
  search_largest_n(nmd, npt, tran_vj, num_tran_vj, largest_n);
  // An empty range has no maximum to dereference, hence the test and the fallback to 0.
  const int largest_quantum = npt * nmd > 0 ? *std::max_element(tran_vj, tran_vj + npt * nmd) : 0;
  StickFiles files(pre, nmd, npt, largest_n, ord, largest_quantum);
  files.add(npt, tran_vj, tran_ene, tran_fc2, tran_spec);
  files.close();
}

}  // namespace corvane
