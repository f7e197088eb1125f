/*
 * Reads Hessians printed in column blocks into the caller's matrix. Both block readers take a
 * label line, then pass each row to one shared row reader, which checks the label and the word
 * count before it stores values; after the last block they check that no row comes again. The
 * lower-triangle reader leaves the other half to fill_upper_from_lower, which has to run after it.
 * The stop functions end a run that has no matrix to read.
 */
#include "qm/force_constants.hpp"

#include <algorithm>
#include <string>

#include "rt/list_output.hpp"
#include "rt/number_field.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace lib::qm {

void fill_upper_from_lower(rt::View<double, 2> fc) {
  const rt::index_t n = fc.extent(1);
  for (rt::index_t j = 2; j <= n; ++j)
    for (rt::index_t i = 1; i < j; ++i) fc(i, j) = fc(j, i);
}

namespace {

// Molpro's label of coordinate i: any letters, the axis (X, Y, Z) and the
// atom's number ("CX1", "GZ12").
bool is_coordinate_label(std::string_view word, int i) {
  // Scans back over the trailing digits: for "CX1" it stops at 2, so the axis letter is at index
  // 1.
  std::size_t digits = word.size();
  while (digits > 0 && word[digits - 1] >= '0' && word[digits - 1] <= '9') --digits;
  // Without digits there is no atom number, and with nothing but digits word[digits - 1] would lie
  // before the start of the word.
  if (digits == 0 || digits == word.size()) return false;
  int atom = 0;
  if (!rt::word_to_integer(word.substr(digits), atom)) return false;
  // Coordinates run x, y, z within each atom: i = 5 gives atom 4 / 3 + 1 = 2 and axis index 4 % 3
  // = 1, so "CY2" matches.
  return atom == (i - 1) / 3 + 1 && word[digits - 1] == "XYZ"[(i - 1) % 3];
}

// Word k of a row (or header) is the label of row or column i.
void require_index_label(const rt::LabelledTable& row, int k, int i, BlockLabels labels, std::string_view kind) {
  if (labels.kind == BlockLabels::Kind::index) {
    row.require_label(k, i - 1 + labels.first_index, kind);
    return;
  }
  if (is_coordinate_label(row.word(k), i)) return;
  row.refuse("the " + std::string(kind) + " labelled \"" + rt::excerpt(row.word(k), 16) + "\" stands where " +
             std::string(kind) + " " + std::to_string(i) + " (" + coordinate_name(i) + ") of " + row.table() +
             " belongs");
}

// The line of the block's column labels, columns ib..ie.
void require_column_labels(rt::LabelledTable& header, int ib, int ie, BlockLabels labels) {
  header.require_words(ie - ib + 1, "one label per column of the block");
  for (int j = ib; j <= ie; ++j) require_index_label(header, j - ib + 1, j, labels, "column");
}

// Row i of a block: its label, then the values of columns jb..je.
void read_block_row(rt::LabelledTable& rows, int i, int jb, int je, BlockLabels labels, rt::View<double, 2> fc) {
  rows.next("row ", i);
  require_index_label(rows, 1, i, labels, "row");
  const int count = je - jb + 1;
  // Tested here first so that the message text is built only for a row with the wrong count.
  if (rows.words() != 1 + count)
    rows.require_words(1 + count, "its label and the values of columns " + std::to_string(jb) + " to " +
                                      std::to_string(je));
  for (int j = jb; j <= je; ++j) {
    // Word 1 is the label, so the value of column jb is word 2.
    const double value = rows.finite(2 + j - jb, "the value of column ", j);
    fc(i, j) = usable_force_constant(rows, value, "the value of column ", j);
  }
}

}  // namespace

std::string coordinate_name(int i) {
  return std::string(1, "xyz"[(i - 1) % 3]) + " of atom " + std::to_string((i - 1) / 3 + 1);
}

void refuse_force_constant(const rt::LabelledTable& rows, double value, std::string_view quantity, long number) {
  const std::string named = std::string(quantity) + std::to_string(number);
  rows.require_finite(value, named);
  rows.refuse(named + " of " + rows.row_name() + " of " + rows.table() + " reads " + rt::number_text(value) + "; " +
              usable_rule(AtomValue::force_constant));
}

void read_lower_triangle_blocks(OutputFile& file, int n3, int width, int lines_before, int lines_after,
                                BlockLabels labels, const std::string& table, rt::View<double, 2> fc) {
  rt::LabelledTable rows = file.table(table);
  // With n3 = 9 and width = 5 the blocks cover columns 1 to 5 and 6 to 9.
  for (int ib = 1; ib <= n3; ib += width) {
    const int ie = std::min(ib + width - 1, n3);
    for (int k = 0; k < lines_before; ++k) rows.require_blank("the blank line over the block of columns " + std::to_string(ib));
    rows.next("the line of column labels over the columns " + std::to_string(ib) + " to " + std::to_string(ie));
    require_column_labels(rows, ib, ie, labels);
    file.skip_lines(lines_after);
    // Each row stops at its diagonal: in the block of columns 6 to 9, row 7 holds columns 6 and 7.
    for (int i = ib; i <= n3; ++i) read_block_row(rows, i, ib, std::min(i, ie), labels, fc);
  }
  rows.require_no_row_again(1, n3);
}

void read_full_blocks(OutputFile& file, int n3, int width, BlockLabels labels, const std::string& table,
                      rt::View<double, 2> fc) {
  rt::LabelledTable rows = file.table(table);
  for (int ib = 1; ib <= n3;) {
    rows.next("the line of column labels over the block from column ", ib);
    // The block is as wide as its label line, up to width columns and the
    // matrix's last.
    const int ie = std::min({ib + rows.words() - 1, ib + width - 1, n3});
    // A label line longer than the capped width is refused here, because its word count then
    // exceeds ie - ib + 1.
    require_column_labels(rows, ib, ie, labels);
    for (int i = 1; i <= n3; ++i) read_block_row(rows, i, ib, ie, labels, fc);
    // The step follows the width found, not the limit: five labels under a limit of six make the
    // next block start at column 6.
    ib = ie + 1;
  }
  rows.require_no_row_again(1, n3);
}

void stop_without_force_matrix() {
  rt::write_list(rt::stdout_unit, "No force matrix information found");
  rt::error_exit(rt::exit_data_error);
}

void stop_without_hessian(const OutputFile& file, std::string_view marker) {
  rt::write_list(rt::stdout_unit, "Error! Can not find '" + std::string(marker) + "'");
  rt::write_list(rt::stdout_unit, file.name());
  rt::error_exit(rt::exit_data_error);
}

}  // namespace lib::qm
