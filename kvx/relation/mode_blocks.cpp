#include <string>
#include <string_view>

#include "kvx/relation/block_reduction.hpp"
#include "math/dush_block_table.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"

namespace kvx {

namespace {

// The keys modify_mode and modify_dush compare with trailing blanks ignored
// and their case kept.
bool is(const std::string& key, std::string_view value) { return rt::trim(key) == value; }

// Calls gap(first, last) for each gap that the Duschinsky ranges leave in
// rows 1..n3, in the order found; stops before the gap that the table has no
// column for.
template <class Gap>
void for_each_gap(const input_data::InputData& keys, int n3, Gap&& gap) {
  const rt::Array<int, 2>& r = keys.dush_block;
  const int n = keys.n_dush_block;
  int count = 0;
  const auto found = [&](int first, int last) {
    if (++count > input_data::max_dush_blocks)
      rt::stop("The Duschinsky ranges leave more than " + std::to_string(input_data::max_dush_blocks) +
                   " gaps in the modes 1 to " + std::to_string(n3) +
                   ", more Duschinsky blocks than the block table holds. Stop!",
               rt::exit_data_error);
    gap(first, last);
  };
  for (int k = 1; k <= n; ++k) {
    if (k == 1 && r(1, 1) > 1) found(1, r(1, 1) - 1);
    if (k < n && r(1, k + 1) - r(2, k) > 1) found(r(2, k) + 1, r(1, k + 1) - 1);
    if (k == n && r(2, k) < n3) found(r(2, k) + 1, n3);
  }
}

}  // namespace

void get_modify_ord(newdushin::Data& nd, const input_data::InputData& keys, int n3) {
  if (!keys.if_mode_block) {
    nd.modify_n3 = n3;
    for (int i = 1; i <= n3; ++i) nd.modify_ord(i) = i;
    return;
  }
  nd.modify_n3 = 0;
  nd.modify_ord.fill(0);
  const bool open = is(keys.modify_mode, "open");
  const bool close = is(keys.modify_mode, "close");
  for (int i = 1; i <= n3; ++i) {
    bool listed = false;
    for (int j = 1; j <= keys.n_mode_block && !listed; ++j)
      listed = keys.mode_block(1, j) <= i && i <= keys.mode_block(2, j);
    const bool kept = open ? listed : close ? !listed : true;
    if (kept) nd.modify_ord(++nd.modify_n3) = i;
  }
}

void get_n_block(const input_data::InputData& keys, int n3) {
  if (!keys.if_dush_block) {
    input_data::m_dush_block = 1;
  } else if (is(keys.modify_dush, "close")) {
    input_data::m_dush_block = keys.n_dush_block;
  } else if (is(keys.modify_dush, "open")) {
    int count = 0;
    for_each_gap(keys, n3, [&](int, int) { ++count; });
    input_data::m_dush_block = count;
  }
}

void get_blocks_order(const input_data::InputData& keys, int n3) {
  if (!keys.if_dush_block) return;
  rt::Array<int, 2>& table = input_data::mdus_block;
  if (is(keys.modify_dush, "close")) {
    for (int k = 1; k <= input_data::max_dush_blocks; ++k) {
      table(1, k) = keys.dush_block(1, k);
      table(2, k) = keys.dush_block(2, k);
    }
  } else if (is(keys.modify_dush, "open")) {
    // Counted first, so that a walk that would overflow the table stops
    // before any column is overwritten.
    for_each_gap(keys, n3, [](int, int) {});
    int k = 0;
    for_each_gap(keys, n3, [&](int first, int last) {
      ++k;
      table(1, k) = first;
      table(2, k) = last;
    });
  }
}

}  // namespace kvx
