/*
 * Holds the constant symmetry tables and the shared run state behind the point-group search.
 * Lookups take indices counted from 1, check them, and read from three file-local tables: matrices
 * and names by operation number, and one row per group. search_op1 tests the first eight matrices,
 * search_pg turns the set found into a group number in run_state, and search_op3 then uses that
 * number to fetch operations and characters for its projections. The search must therefore come
 * before the basis construction.
 */
#include "symmetry/symmetry1.hpp"

#include <string>

#include "rt/array.hpp"

namespace symmetry1 {

// search_op1 overwrites op, nop and npg; point_group1 sets nr afterwards from npg.
RunState run_state;

namespace {

// One group: its name, operations and representations. A representation's
// characters follow the order of the operations.
struct GroupRow {
  std::string_view name;
  // Counts both the operations and the representations, so it bounds both indices of characters.
  int count;
  // Entries beyond count are zero, which is no valid operation number.
  std::array<int, max_reps> ops;
  std::array<std::string_view, max_reps> labels;
  std::array<std::array<int, max_reps>, max_reps> characters;  // [ir][ig]
};

// A row's position is its group number, which search_pg returns and std_orient1 tests as literals,
// so reordering rows would break both. Reordering ops within a row means reordering its character
// columns too.
constexpr std::array<GroupRow, n_groups> groups = {{
    {"C1    ", 1, {op_e}, {"A  "}, {{{+1}}}},
    {"CI    ", 2, {op_e, op_i}, {"g  ", "u  "}, {{{+1, +1}, {+1, -1}}}},
    {"CS(z) ", 2, {op_e, op_sxy}, {"A' ", "A\" "}, {{{+1, +1}, {+1, -1}}}},
    {"CS(y) ", 2, {op_e, op_sxz}, {"A' ", "A\" "}, {{{+1, +1}, {+1, -1}}}},
    {"CS(x) ", 2, {op_e, op_syz}, {"A' ", "A\" "}, {{{+1, +1}, {+1, -1}}}},
    {"C2(z) ", 2, {op_e, op_c2z}, {"A  ", "B  "}, {{{+1, +1}, {+1, -1}}}},
    {"C2(y) ", 2, {op_e, op_c2y}, {"A  ", "B  "}, {{{+1, +1}, {+1, -1}}}},
    {"C2(x) ", 2, {op_e, op_c2x}, {"A  ", "B  "}, {{{+1, +1}, {+1, -1}}}},
    {"D2    ", 4, {op_e, op_c2z, op_c2y, op_c2x}, {"A  ", "B1 ", "B2 ", "B3 "},
     {{{+1, +1, +1, +1}, {+1, +1, -1, -1}, {+1, -1, +1, -1}, {+1, -1, -1, +1}}}},
    {"C2V(z)", 4, {op_e, op_c2z, op_sxz, op_syz}, {"A1 ", "A2 ", "B1 ", "B2 "},
     {{{+1, +1, +1, +1}, {+1, +1, -1, -1}, {+1, -1, +1, -1}, {+1, -1, -1, +1}}}},
    {"C2V(y)", 4, {op_e, op_c2y, op_sxy, op_syz}, {"A1 ", "A2 ", "B1 ", "B2 "},
     {{{+1, +1, +1, +1}, {+1, +1, -1, -1}, {+1, -1, +1, -1}, {+1, -1, -1, +1}}}},
    {"C2V(x)", 4, {op_e, op_c2x, op_sxy, op_sxz}, {"A1 ", "A2 ", "B1 ", "B2 "},
     {{{+1, +1, +1, +1}, {+1, +1, -1, -1}, {+1, -1, +1, -1}, {+1, -1, -1, +1}}}},
    {"C2H(z)", 4, {op_e, op_c2z, op_i, op_sxy}, {"Ag ", "Bg ", "Au ", "Bu "},
     {{{+1, +1, +1, +1}, {+1, -1, +1, -1}, {+1, +1, -1, -1}, {+1, -1, -1, +1}}}},
    {"C2H(y)", 4, {op_e, op_c2y, op_i, op_sxz}, {"Ag ", "Bg ", "Au ", "Bu "},
     {{{+1, +1, +1, +1}, {+1, -1, +1, -1}, {+1, +1, -1, -1}, {+1, -1, -1, +1}}}},
    {"C2H(x)", 4, {op_e, op_c2x, op_i, op_syz}, {"Ag ", "Bg ", "Au ", "Bu "},
     {{{+1, +1, +1, +1}, {+1, -1, +1, -1}, {+1, +1, -1, -1}, {+1, -1, -1, +1}}}},
    {"D2H   ", 8, {op_e, op_c2z, op_c2y, op_c2x, op_i, op_sxy, op_sxz, op_syz},
     {"Ag ", "B1g", "B2g", "B3g", "Au ", "B1u", "B2u", "B3u"},
     {{{+1, +1, +1, +1, +1, +1, +1, +1},
       {+1, +1, -1, -1, +1, +1, -1, -1},
       {+1, -1, +1, -1, +1, -1, +1, -1},
       {+1, -1, -1, +1, +1, -1, -1, +1},
       {+1, +1, +1, +1, -1, -1, -1, -1},
       {+1, +1, -1, -1, -1, -1, +1, +1},
       {+1, -1, +1, -1, -1, +1, -1, +1},
       {+1, -1, -1, +1, -1, +1, +1, -1}}}},
}};

constexpr math::Mat3 diagonal(double x, double y, double z) {
  math::Mat3 m;
  m.m = {x, 0.0, 0.0, 0.0, y, 0.0, 0.0, 0.0, z};
  return m;
}

// A matrix from its rows (storage is column by column).
constexpr math::Mat3 from_rows(std::array<double, 3> r1, std::array<double, 3> r2,
                               std::array<double, 3> r3) {
  math::Mat3 m;
  // For C4z this stores 0, 1, 0, -1, 0, 0, 0, 0, 1, so the first column is the image of x, namely
  // y.
  m.m = {r1[0], r2[0], r3[0], r1[1], r2[1], r3[1], r1[2], r2[2], r3[2]};
  return m;
}

// Entry k-1 must match the op_ constant k. The first eight must stay diagonal with entries of 1 or
// -1, because search_op1 takes coordinate signs from the diagonal alone.
constexpr std::array<math::Mat3, n_symm_ops> operations = {
    diagonal(1, 1, 1),     // E
    diagonal(-1, -1, 1),   // C2z
    diagonal(-1, 1, -1),   // C2y
    diagonal(1, -1, -1),   // C2x
    diagonal(-1, -1, -1),  // I
    diagonal(1, 1, -1),    // Sxy
    diagonal(1, -1, 1),    // Sxz
    diagonal(-1, 1, 1),    // Syz
    from_rows({0, -1, 0}, {1, 0, 0}, {0, 0, 1}),   // C4z: x onto y
    from_rows({0, 0, 1}, {0, 1, 0}, {-1, 0, 0}),   // C4y: z onto x
    from_rows({1, 0, 0}, {0, 0, -1}, {0, 1, 0}),   // C4x: y onto z
};

// Same order as operations.
constexpr std::array<std::string_view, n_symm_ops> operation_names = {
    "E  ", "C2z", "C2y", "C2x", "I  ", "Sxy", "Sxz", "Syz", "C4z", "C4y", "C4x"};

void check_index(std::string_view table, int dim, int index, int upper) {
  // Callers subscript right after this check, so the report must not return.
  if (index < 1 || index > upper) rt::detail::index_out_of_range(table, dim, index, 1, upper);
}

// The table name and dim only label the error, letting it point at the public function's argument.
// Group 0, the state before any search, is rejected here.
const GroupRow& group(std::string_view table, int dim, int g) {
  check_index(table, dim, g, n_groups);
  return groups[static_cast<std::size_t>(g - 1)];
}

}  // namespace

const math::Mat3& symm_op(int k) {
  // Reported as dimension 3 because the element overload below passes its third index through
  // here.
  check_index("symm_op", 3, k, n_symm_ops);
  return operations[static_cast<std::size_t>(k - 1)];
}

double symm_op(int i, int j, int k) {
  check_index("symm_op", 1, i, 3);
  check_index("symm_op", 2, j, 3);
  return symm_op(k)(i, j);
}

std::string_view op_name(int k) {
  check_index("op_name", 1, k, n_symm_ops);
  return operation_names[static_cast<std::size_t>(k - 1)];
}

std::string_view pg_name(int g) { return group("pg_name", 1, g).name; }

int nrep(int g) { return group("nrep", 1, g).count; }

int ir_op(int ig, int g) {
  check_index("ir_op", 1, ig, max_reps);
  const GroupRow& row = group("ir_op", 2, g);
  // For group 13, ig = 3 gives op_i, which is 5; for group 6 it gives 0, since that row has two
  // operations.
  return ig <= row.count ? row.ops[static_cast<std::size_t>(ig - 1)] : 0;
}

int ir_table(int ig, int ir, int g) {
  check_index("ir_table", 1, ig, max_reps);
  check_index("ir_table", 2, ir, max_reps);
  const GroupRow& row = group("ir_table", 3, g);
  if (ig > row.count || ir > row.count) return 0;
  // Storage puts the representation first, the reverse of the argument order: ir_table(2, 3, 10)
  // reads row 3, column 2 of C2V(z), the character -1 of B1 under C2z.
  return row.characters[static_cast<std::size_t>(ir - 1)][static_cast<std::size_t>(ig - 1)];
}

std::string_view ir_name(int ir, int g) {
  check_index("ir_name", 1, ir, max_reps);
  const GroupRow& row = group("ir_name", 2, g);
  return ir <= row.count ? row.labels[static_cast<std::size_t>(ir - 1)] : std::string_view("   ");
}

}  // namespace symmetry1
