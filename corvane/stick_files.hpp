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

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rt/array.hpp"
#include "rt/format.hpp"
#include "rt/units.hpp"

namespace corvane {

// The fixed unit of the stick file.
inline constexpr int stick_unit = 81;

// num_tran_vj(n) := the number of modes with a quantum number above 0 in
// column n of tran_vj (nmd per column), n = 1..npt; largest_n := the largest
// of them, 0 when there is none.
void search_largest_n(int nmd, std::int64_t npt, const int* tran_vj, rt::Array<int, 1>& num_tran_vj, int& largest_n);

// The rows of one type's two files: per product state a stick row and a
// product-state row, each of a fixed length with its newline. The first
// wn + 90 characters (row number and the six values) are the same in both
// and are formatted once.
class StickRows {
public:
  // As for StickFiles; ord holds the nmd result-file mode numbers.
  StickRows(int nmd, std::int64_t npt, int largest_n, std::span<const int> ord, int largest_quantum);

  // Bytes of one stick row and of one product-state row.
  std::size_t stick_length() const { return stick_length_; }
  std::size_t product_length() const { return product_length_; }
  // The widths of the row number, the mode-list items and the product-state
  // columns.
  int modes() const { return nmd_; }
  int number_width() const { return wn_; }
  int column_width() const { return wc_; }

  // The rows of count states numbered first, first + 1, ...: count stick
  // rows at stick and count product-state rows at product. vj holds nmd
  // quantum numbers per state; ene, fc2 and spec one value each. No
  // allocation.
  void format(std::int64_t first, std::int64_t count, const int* vj, const double* ene, const double* fc2,
              const double* spec, char* stick, char* product) const;

private:
  int nmd_;
  int largest_n_;
  int wn_, wq_, wm_, wc_;
  int head_;          // the shared start of both rows
  int empty_pad_;     // blanks after the vibrationless state's "0"
  std::vector<int> ord_;
  // Per selected mode the text "(mode)" of its items, wm + 2 characters.
  std::vector<char> mode_text_;
  std::size_t stick_length_ = 0, product_length_ = 0;
};

// The writers format rows and pass them to the files a piece of about a
// megabyte at a time, while the piece is in the cache: the states of a
// piece whose rows (a stick row and a product-state row) take row_bytes.
std::int64_t states_per_piece(std::size_t row_bytes);

// The two files of the prefix pre (trailing blanks dropped):
// "spec.sums.<pre>.dirac.dat" and "spec.sums.<pre>.dat".
struct StickFileNames {
  std::string stick, product;
};
StickFileNames stick_file_names(std::string_view pre);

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

  const StickRows& rows() const { return rows_; }

  // The next count product states, in order.
  void add(std::int64_t count, const int* tran_vj, const double* tran_ene, const double* tran_fc2,
           const double* tran_spec);
  // The next rows, already formatted with rows(): stick rows and
  // product-state rows of the same states.
  void write(std::string_view stick, std::string_view product);
  // Both files as they are after their headers, for the ranks that write
  // rows in place (StickFilesInPlace).
  rt::SharedFile share_stick() const;
  rt::SharedFile share_product() const;
  // Ends both files (the stick file first): they take their final names with
  // the run's other result files. A run that stops before leaves neither: the
  // program's end discards them.
  void close();

private:
  StickRows rows_;
  int product_unit_ = 0;
  bool open_ = false;
  std::int64_t next_row_ = 1;
  // The text of the rows that add() formats, a piece at a time.
  std::vector<char> stick_text_, product_text_;
};

// Another rank's side of the two files that rank 0 has opened and headed
// (StickFiles): the rows of the states it is given, formatted a piece at a
// time and written in place at their offsets (every row of a file has the
// same length).
class StickFilesInPlace {
public:
  explicit StickFilesInPlace(const StickRows& rows) : rows_(rows) {}
  // False unless both files can be written here (see rt::FileInPlace).
  bool open(const rt::SharedFile& stick, const rt::SharedFile& product);
  // The rows of count states numbered first, first + 1, ... (as for
  // StickFiles::add).
  void add(std::int64_t first, std::int64_t count, const int* tran_vj, const double* tran_ene,
           const double* tran_fc2, const double* tran_spec);

private:
  const StickRows& rows_;
  rt::FileInPlace stick_, product_;
  std::int64_t stick_start_ = 0, product_start_ = 0;  // the bytes of the headers
  std::vector<char> stick_text_, product_text_;
};

// Both files of a type at once: the whole-type form of the writer.
void write_trans(std::int64_t npt, int nmd, const int* tran_vj, const double* tran_ene, const double* tran_fc2,
                 const double* tran_spec, const rt::Array<int, 1>& ord, std::string_view pre);

}  // namespace corvane
