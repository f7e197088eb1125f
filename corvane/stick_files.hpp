// The two files of one transition type's product states: the stick file
// "spec.sums.<pre>.dirac.dat" (per state its energy in hartree, cm-1, eV and
// nm, its Franck-Condon factor, its intensity and the list of its excited
// modes as quantum number(result-file mode number)) and the product-state
// file "spec.sums.<pre>.dat" (the same six values and the quantum numbers of
// every selected mode). Both are written in product-state order, block by
// block as the states arrive, under temporary names that become the final
// ones when the run is complete (rt::run_main commits the run's files).
//
// The integer fields are as wide as the run needs so that no value turns into
// asterisks: the row number takes 8 columns, more from 10^8 product states
// on; in the mode list the quantum number takes 2 columns (3 from quantum
// number 100 on) and the mode number 3 (more from mode 1000 on); in the
// product-state file each column takes 4, or one more than the digits of the
// largest mode number when that has 4 digits or more.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rt/array.hpp"
#include "rt/format.hpp"

namespace corvane {

// The fixed unit of the stick file.
inline constexpr int stick_unit = 81;

// num_tran_vj(n) := the number of modes with a quantum number above 0 in
// column n of tran_vj (nmd per column), n = 1..npt; largest_n := the largest
// of them, 0 when there is none.
void search_largest_n(int nmd, std::int64_t npt, const int* tran_vj, rt::Array<int, 1>& num_tran_vj, int& largest_n);

class StickFiles {
public:
  // Opens both files of the prefix pre and writes their headers. nmd
  // selected modes, ord(1..nmd) their result-file mode numbers, npt product
  // states in all, largest_n the most modes any of them excites and
  // largest_quantum the highest quantum number in any of them.
  StickFiles(std::string_view pre, int nmd, std::int64_t npt, int largest_n, const rt::Array<int, 1>& ord,
             int largest_quantum);
  StickFiles(const StickFiles&) = delete;
  StickFiles& operator=(const StickFiles&) = delete;

  // The next count product states, in order.
  void add(std::int64_t count, const int* tran_vj, const double* tran_ene, const double* tran_fc2,
           const double* tran_spec);
  // Ends both files (the stick file first): they take their final names with
  // the run's other result files. A run that stops before leaves neither: the
  // program's end discards them.
  void close();

private:
  // Writes the rows formatted so far.
  void flush();

  int nmd_;
  int largest_n_;
  int product_unit_ = 0;
  bool open_ = false;
  std::int64_t next_row_ = 1;
  std::vector<int> ord_;
  // Row layouts: the stick row for each count of excited modes, and the
  // product-state row.
  std::vector<rt::Format> stick_row_;
  rt::Format product_row_{"(1X)"};
  // Per block: the excited-mode lists and the text of the rows.
  rt::Array<int, 1> num_tran_vj_{"num_tran_vj"};
  rt::Array<int, 2> nex_tran_vj_{"nex_tran_vj"};
  rt::Array<int, 2> mod_tran_vj_{"mod_tran_vj"};
  std::vector<rt::Item> items_;
  std::string stick_text_, product_text_;
};

// Both files of a type at once: the whole-type form of the writer.
void write_trans(std::int64_t npt, int nmd, const int* tran_vj, const double* tran_ene, const double* tran_fc2,
                 const double* tran_spec, const rt::Array<int, 1>& ord, std::string_view pre);

}  // namespace corvane
