#include <string>
#include <string_view>

#include "kvx/relation/block_reduction.hpp"
#include "math/dush_block_table.hpp"
#include "math/index_sort.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"

namespace kvx {

namespace {

constexpr std::size_t label_len = 3;

enum class BlockWay { none, normal_mode, set_diag };

BlockWay block_way(const input_data::InputData& keys) {
  const std::string_view way = rt::trim(keys.dush_block_diag);
  if (way == "normal mode") return BlockWay::normal_mode;
  if (way == "set diag") return BlockWay::set_diag;
  return BlockWay::none;
}

[[noreturn]] void stop_block(const std::string& text) { rt::stop(text, rt::exit_data_error); }

// A block range that names no row: an empty one, or the never-set column 0
// to 0 that the table holds from the program start (without Duschinsky
// blocks the count is 1 over it).
bool names_no_row(int first, int last) { return first > last || (first == 0 && last == 0); }

// "set diag" writes the rows and columns the blocks name, so every block row
// must be a row of the matrices.
void require_block_rows_in_range(int n3) {
  for (int k = 1; k <= input_data::m_dush_block; ++k) {
    const int first = input_data::mdus_block(1, k);
    const int last = input_data::mdus_block(2, k);
    if (names_no_row(first, last) || (first >= 1 && last <= n3)) continue;
    stop_block("Duschinsky block " + std::to_string(k) + " covers the rows " + std::to_string(first) + " to " +
               std::to_string(last) + ", outside the rows 1 to " + std::to_string(n3) +
               " of the mode pairs: \"set diag\" cannot set it. Stop!");
  }
}

}  // namespace

void get_new_dush_n3(newdushin::Data& nd, const input_data::InputData& keys, int n3, int m3,
                     lib::ConstArrayRef<float, 2> cg, lib::ConstArrayRef<float, 2> ce,
                     lib::ConstArrayRef<int, 3> order, lib::ConstArrayRef<std::string, 1> symm1,
                     lib::ConstArrayRef<std::string, 1> symm2, lib::ConstArrayRef<float, 2> freq,
                     lib::ConstArrayRef<float, 2> out_d) {
  if (n3 < 6)
    stop_block("The mode pairs need at least the six rows of the translations and rotations; n3 = " +
               std::to_string(n3) + ". Stop!");
  const BlockWay way = block_way(keys);
  if (way == BlockWay::set_diag) require_block_rows_in_range(n3);

  // Each mode of a state is one of its m3 modes.
  const rt::View<const std::string, 1> label1 = lib::leading(symm1, m3);
  const rt::View<const std::string, 1> label2 = lib::leading(symm2, m3);
  const rt::View<const float, 2> mode_freq = lib::leading(freq, m3, 2);
  const rt::View<const float, 2> mode_d = lib::leading(out_d, m3, 2);
  const rt::View<const float, 2> modes1 = lib::leading(cg, n3, n3);
  const rt::View<const float, 2> modes2 = lib::leading(ce, n3, n3);

  rt::Array<float, 2> c1("c1", n3, n3);
  rt::Array<float, 2> c2("c2", n3, n3);
  for (int i = 1; i <= n3; ++i) {
    const int g = order(i, 1, 1);
    const int e = order(i, 2, 1);
    nd.new_n_n3(i) = i;
    nd.new_m_n3(i) = i - 6;
    nd.new_g_n3(i) = g;
    nd.new_e_n3(i) = e;
    for (int k = 1; k <= n3; ++k) {
      c1(k, i) = modes1(k, g);
      c2(k, i) = modes2(k, e);
    }
    nd.new_d_n3(i, 1) = mode_d(g, 1);
    nd.new_d_n3(i, 2) = mode_d(e, 2);
    nd.new_freq_n3(i, 1) = mode_freq(g, 1);
    nd.new_freq_n3(i, 2) = mode_freq(e, 2);
    nd.new_symm_n3(i, 1) = rt::fit(label1(g), label_len) + " ";
    nd.new_symm_n3(i, 2) = rt::fit(label2(e), label_len) + " ";
  }
  for (int i = 1; i <= 6; ++i) nd.new_m_n3(i) = 0;

  // A row in a block keeps its state-1 mode on both sides, so that it mixes
  // with no other row.
  if (way == BlockWay::normal_mode)
    for (int i = 1; i <= n3; ++i)
      if (lib::in_block(i))
        for (int k = 1; k <= n3; ++k) c2(k, i) = c1(k, i);

  // The columns are contiguous and every index was checked above, so the k
  // loop runs on plain pointers. Each product stays single precision and is
  // added to a double-precision sum in rising k.
  rt::Array<double, 3>& s = nd.new_dush_n3;
  s.fill(0.0);
  for (int i = 1; i <= n3; ++i)
    for (int j = 1; j <= n3; ++j) {
      const float* c1i = &c1(1, i);
      const float* c2i = &c2(1, i);
      const float* c1j = &c1(1, j);
      const float* c2j = &c2(1, j);
      double s1 = 0.0;
      double s2 = 0.0;
      for (int k = 0; k < n3; ++k) {
        const float p1 = c1i[k] * c2j[k];
        const float p2 = c2i[k] * c1j[k];
        s1 += static_cast<double>(p1);
        s2 += static_cast<double>(p2);
      }
      s(i, j, 1) = s1;
      s(i, j, 2) = s2;
    }

  if (way == BlockWay::set_diag)
    for (int k = 1; k <= input_data::m_dush_block; ++k) {
      if (names_no_row(input_data::mdus_block(1, k), input_data::mdus_block(2, k))) continue;
      for (int j = input_data::mdus_block(1, k); j <= input_data::mdus_block(2, k); ++j)
        for (int l = 1; l <= n3; ++l)
          for (int p = 1; p <= 2; ++p) {
            if (l == j) {
              s(j, j, p) = 1.0;
            } else {
              s(j, l, p) = 0.0;
              s(l, j, p) = 0.0;
            }
          }
    }

  for (int i = 1; i <= n3; ++i) nd.new_sge_n3(i) = s(i, i, 1);
}

}  // namespace kvx
