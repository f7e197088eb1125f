#include "corvane/stick_files.hpp"

#include <algorithm>
#include <string>

#include "corvane/constants.hpp"
#include "corvane/transitions.hpp"
#include "rt/units.hpp"

namespace corvane {

namespace {

// The rows are passed to the files in pieces of about this many bytes.
constexpr std::size_t text_chunk = std::size_t{1} << 20;

const char* const value_labels[] = {"energy(au)", "energy(cm-1)", "energy(eV)", "energy(nm)", "FC2", "spec"};

int digits(std::int64_t v) {
  int d = 1;
  for (; v >= 10; v /= 10) ++d;
  return d;
}

std::string blanks_then(int n, const std::string& rest) { return n > 0 ? std::to_string(n) + "X," + rest : rest; }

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
    const int* column = tran_vj + (i - 1) * nmd;
    int count = 0;
    for (int m = 0; m < nmd; ++m)
      if (column[m] > 0) ++count;
    num_tran_vj(i) = count;
    largest_n = std::max(largest_n, count);
  }
}

StickFiles::StickFiles(std::string_view pre, int nmd, std::int64_t npt, int largest_n, const rt::Array<int, 1>& ord,
                       int largest_quantum)
    : nmd_(nmd), largest_n_(largest_n) {
  int largest_mode = 0;
  for (int m = 1; m <= nmd; ++m) {
    ord_.push_back(ord(m));
    largest_mode = std::max(largest_mode, ord(m));
  }
  const int wn = std::max(8, digits(npt));
  const int wq = std::max(2, digits(largest_quantum));
  const int wm = std::max(3, digits(largest_mode));
  const int wc = largest_mode >= 1000 ? digits(largest_mode) + 1 : 4;
  const int item = wq + wm + 2;
  const std::string n_field = edit("I", wn);
  const std::string head = "(" + n_field + ",6ES15.6,2X,'| ',";
  const std::string one_item = edit("I", wq) + edit(",'(',I", wm) + ",')',";

  // The mode list: "0" alone for the vibrationless state, else the excited
  // modes' items separated by commas, each list padded so that the closing
  // " >" of every row stands in the same column.
  const int field = (item + 1) * largest_n + 2;
  stick_row_.emplace_back(head + edit("I", wq) + "," + blanks_then(field - wq - 2, "' >')"));
  for (int k = 1; k <= largest_n; ++k) {
    std::string f = head;
    for (int c = 1; c <= k; ++c) f += (c > 1 ? "',',"  : "") + one_item;
    stick_row_.emplace_back(f + blanks_then((item + 1) * (largest_n - k) + 1, "' >')"));
  }
  const std::string columns = nmd > 0 ? edit(",", nmd) + edit("I", wc) : std::string();
  product_row_ = rt::Format("(" + n_field + ",6ES15.6" + columns + ")");
  items_.reserve(7 + 2 * static_cast<std::size_t>(std::max(largest_n, nmd)));

  const std::string stem = "spec.sums." + std::string(pre.substr(0, pre.find_last_not_of(' ') + 1));
  rt::open_write(stick_unit, stem + ".dirac.dat", rt::WriteMode::atomic);
  product_unit_ = rt::get_free_fid();
  rt::open_write(product_unit_, stem + ".dat", rt::WriteMode::atomic);
  open_ = true;

  const std::string labels = edit("(A", wn) + ",6A15";
  const auto& v = value_labels;
  rt::write(stick_unit, rt::Format(labels + ",2X,A)"), "n", v[0], v[1], v[2], v[3], v[4], v[5],
            "|  v(mode, original index) >");
  rt::write_line(stick_unit, "");

  rt::write(product_unit_, rt::Format(edit("(", wn) + "X,'Original order:',75X" + columns + ")"),
            std::span<const int>(ord_));
  std::vector<int> index(static_cast<std::size_t>(nmd));
  for (int m = 0; m < nmd; ++m) index[static_cast<std::size_t>(m)] = m + 1;
  rt::write(product_unit_, rt::Format(labels + columns + ")"), "n", v[0], v[1], v[2], v[3], v[4], v[5],
            std::span<const int>(index));
  rt::write_line(product_unit_, "");
}

void StickFiles::add(std::int64_t count, const int* tran_vj, const double* tran_ene, const double* tran_fc2,
                     const double* tran_spec) {
  if (count <= 0) return;
  if (num_tran_vj_.size() < count) {
    num_tran_vj_.release();
    nex_tran_vj_.release();
    mod_tran_vj_.release();
    num_tran_vj_.allocate(count);
    nex_tran_vj_.allocate(largest_n_, count);
    mod_tran_vj_.allocate(largest_n_, count);
  }
  int block_largest = 0;
  search_largest_n(nmd_, count, tran_vj, num_tran_vj_, block_largest);
  get_new_tran(nmd_, count, tran_vj, largest_n_, nex_tran_vj_, mod_tran_vj_);

  double value[6];
  for (std::int64_t s = 0; s < count; ++s, ++next_row_) {
    const double e = tran_ene[s];
    value[0] = e;
    value[1] = e * hartree_to_wavenumber;
    value[2] = e * hartree_to_ev;
    value[3] = nm_per_wavenumber / value[1];
    value[4] = tran_fc2[s];
    value[5] = tran_spec[s];
    const int k = num_tran_vj_(s + 1);

    items_.clear();
    items_.push_back(rt::Item::of(next_row_));
    for (double x : value) items_.push_back(rt::Item::of(x));
    if (k == 0) {
      items_.push_back(rt::Item::of(std::int32_t{0}));
    } else {
      for (int c = 1; c <= k; ++c) {
        items_.push_back(rt::Item::of(static_cast<std::int32_t>(nex_tran_vj_.unchecked(c, s + 1))));
        items_.push_back(rt::Item::of(static_cast<std::int32_t>(ord_[static_cast<std::size_t>(mod_tran_vj_.unchecked(c, s + 1) - 1)])));
      }
    }
    rt::format_items(stick_text_, stick_row_[static_cast<std::size_t>(k)], items_);

    items_.erase(items_.begin() + 7, items_.end());
    items_.push_back(rt::Item::of(std::span<const int>(tran_vj + s * nmd_, static_cast<std::size_t>(nmd_))));
    rt::format_items(product_text_, product_row_, items_);
    if (product_text_.size() >= text_chunk) flush();
  }
  flush();
}

void StickFiles::flush() {
  rt::write_text(stick_unit, stick_text_);
  rt::write_text(product_unit_, product_text_);
  stick_text_.clear();
  product_text_.clear();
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
  const int largest_quantum = npt * nmd > 0 ? *std::max_element(tran_vj, tran_vj + npt * nmd) : 0;
  StickFiles files(pre, nmd, npt, largest_n, ord, largest_quantum);
  files.add(npt, tran_vj, tran_ene, tran_fc2, tran_spec);
  files.close();
}

}  // namespace corvane
