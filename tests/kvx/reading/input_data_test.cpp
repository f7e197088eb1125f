// The input group kvx: the defaults of its 56 keys, each key read by its
// name, the recount of the list keys with the text form of the added
// coordinates, and the read failures that name the key.
#include "kvx/reading/input_data.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"

namespace {

using input_data::InputData;

// The overloads give each key type one text form, so keys of different types fit one table and
// compare as strings. Text has to arrive as a std::string: a bare character pointer would convert
// to bool before it converts to std::string and would show as T.
std::string show(int v) { return std::to_string(v); }
// One letter for a logical, so that T cannot be taken for the integer 1 in an expected value.
std::string show(bool v) { return v ? "T" : "F"; }
// Seventeen significant digits tell any two different doubles apart, so equal text means an equal
// value. The price is that a decimal shows as its nearest double: 2.014 becomes
// 2.0139999999999998, while 1e-08 stays short because %g drops trailing zeros. The longest such
// text has 24 characters, which the buffer holds.
std::string show(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}
// Text with its declared length, so that a cut or a missing pad shows.
std::string show(const std::string& v) {
  // A text of five characters reads 'none '(5): the quotes make trailing blanks visible and the
  // number is the full length, pad included.
  std::string out = "'";
  // A NUL is shown as @, which keeps characters that were never filled apart from blanks and
  // readable in a failure message.
  for (const char c : v) out += (c == '\0') ? '@' : c;
  out += "'(";
  out += std::to_string(v.size());
  out += ')';
  return out;
}
// The first, the second and the last element of a list key.
template <class T>
std::string show_list(const rt::Array<T, 1>& a) {
  // Indices start at 1, and a list needs at least two elements. Those between the second and the
  // last are not shown: mass_type = 1.0, 3*2.0 fills elements 1 to 4 but reads "1 2 -1" here.
  return show(a(1)) + " " + show(a(2)) + " " + show(a(a.ubound(1)));
}
// The second index picks the entry and the first runs over its fields, so column 1 after
// def_add_int_coord = 1 2 0 0 reads "1 2 0 0".
template <class T>
std::string show_column(const rt::Array<T, 2>& a, int j) {
  std::string out;
  for (rt::index_t i = 1; i <= a.ubound(1); ++i) {
    if (i > 1) out += ' ';
    out += show(a(i, j));
  }
  return out;
}
// Column 1, column 2 and the last column of a table key.
template <class T>
std::string show_table(const rt::Array<T, 2>& a) {
  // The columns in between stay out of the text. That is why the mode_block row below, which fills
  // column 4, expects the same text before and after the read; the fill is seen through
  // n_mode_block, which goes from 0 to 1. The cast brings the bound to the int that show_column
  // takes.
  return show_column(a, 1) + " | " + show_column(a, 2) + " | " + show_column(a, static_cast<int>(a.ubound(2)));
}

// The expected form of a text key of n blanks, quotes and length included, as a file name or a
// ten-character coordinate field shows after init.
std::string blank(std::size_t n) { return show(std::string(n, ' ')); }

// A row holds for a state that went through init: default_value is what get gives right after it,
// read_value what get gives once a group with this one assignment was read.
struct KeyRow {
  const char* key;
  // Returns text whatever the type of the key, so the tests can loop over the rows without knowing
  // any key.
  std::function<std::string(const InputData&)> get;
  std::string default_value;
  const char* assignment;  // given in the input
  std::string read_value;  // what the key holds afterwards
};

// The table is built at the first call and then shared by reference, so the test that walks it
// inside itself copies no rows. A new key of the group needs a row here and a higher count in the
// test of the defaults.
const std::vector<KeyRow>& key_rows() {
  // The rows of the four counts assign a list key instead of the count, because the read counts
  // the lists anew and drops a number given for the count. The default of ffreq is NULs, unlike
  // the blanks of fnacme, ftdipd and finit_final: init leaves the two frequency file names
  // unfilled, and the expected text keeps that difference.
  static const std::vector<KeyRow> rows = {
      {"n_mode_block", [](const InputData& k) { return show(k.n_mode_block); }, "0", "mode_block(1:2,4) = 3, 4", "1"},
      {"n_dush_block", [](const InputData& k) { return show(k.n_dush_block); }, "0", "dush_block(1,9) = 5", "1"},
      {"proj_reorg", [](const InputData& k) { return show(k.proj_reorg); }, "F", "proj_reorg = T", "T"},
      {"n3all", [](const InputData& k) { return show(k.n3all); }, "F", "n3all = .true.", "T"},
      {"sort_mode", [](const InputData& k) { return show(k.sort_mode); }, "0", "sort_mode = 3", "3"},
      {"eckart_rot", [](const InputData& k) { return show(k.eckart_rot); }, "2", "eckart_rot = 1", "1"},
      {"if_symm", [](const InputData& k) { return show(k.if_symm); }, "F", "if_symm = .t.", "T"},
      {"enforce_symm", [](const InputData& k) { return show(k.enforce_symm); }, "F", "enforce_symm = T", "T"},
      {"point_group", [](const InputData& k) { return show(k.point_group); }, "F", "point_group = T", "T"},
      {"if_debug", [](const InputData& k) { return show(k.if_debug); }, "F", "if_debug = T", "T"},
      {"if_rrs", [](const InputData& k) { return show(k.if_rrs); }, "F", "if_rrs = T", "T"},
      {"coord_type", [](const InputData& k) { return show(k.coord_type); }, "1", "coord_type = 4", "4"},
      {"ffreq", [](const InputData& k) { return show(k.ffreq(1)) + " " + show(k.ffreq(2)); },
       show(std::string(input_data::file_name_len, '\0')) + " " + show(std::string(input_data::file_name_len, '\0')), "ffreq = 'g.log' 'e.log'",
       show(rt::fit("g.log", input_data::file_name_len)) + " " + show(rt::fit("e.log", input_data::file_name_len))},
      {"proj_f0", [](const InputData& k) { return show(k.proj_f0); }, "F", "proj_f0 = T", "T"},
      {"proj_hessian", [](const InputData& k) { return show(k.proj_hessian); }, "1", "proj_hessian = 3", "3"},
      {"n_add_int_coord", [](const InputData& k) { return show(k.n_add_int_coord); }, "0",
       "def_add_int_coord(1:4,3) = 1, 2, 0, 0", "1"},
      {"n_del_int_coord", [](const InputData& k) { return show(k.n_del_int_coord); }, "0",
       "def_del_int_coord(:,2) = 1 2 3 0", "1"},
      {"modify_mode", [](const InputData& k) { return show(k.modify_mode); }, "'open '(5)", "modify_mode = 'none'",
       "'none '(5)"},
      {"modify_dush", [](const InputData& k) { return show(k.modify_dush); }, "'open '(5)", "modify_dush = 'close'",
       "'close'(5)"},
      {"dush_block_diag", [](const InputData& k) { return show(k.dush_block_diag); }, "'normal mode         '(20)",
       "dush_block_diag = 'internal coordinates'", "'internal coordinates'(20)"},
      {"eps_test_orth", [](const InputData& k) { return show(k.eps_test_orth); }, "0.001", "eps_test_orth = 1d-4",
       "0.0001"},
      {"positive_diag", [](const InputData& k) { return show(k.positive_diag); }, "F", "positive_diag = T", "T"},
      {"if_isotope", [](const InputData& k) { return show(k.if_isotope); }, "F", "if_isotope = T", "T"},
      {"proper_rotation", [](const InputData& k) { return show(k.proper_rotation); }, "F", "proper_rotation = T",
       "T"},
      {"d_sign_same_to_cart", [](const InputData& k) { return show(k.d_sign_same_to_cart); }, "F",
       "d_sign_same_to_cart = T", "T"},
      {"start_mode", [](const InputData& k) { return show(k.start_mode); }, "7", "start_mode = 1", "1"},
      {"map_atoms", [](const InputData& k) { return show(k.map_atoms); }, "T", "map_atoms = F", "F"},
      {"def_add_int_coord_c", [](const InputData& k) { return show_table(k.def_add_int_coord_c); },
       blank(10) + " " + blank(10) + " " + blank(10) + " " + blank(10) + " " + blank(10) + " | " + blank(10) + " " +
           blank(10) + " " + blank(10) + " " + blank(10) + " " + blank(10) + " | " + blank(10) + " " + blank(10) +
           " " + blank(10) + " " + blank(10) + " " + blank(10),
       "def_add_int_coord_c(1:5,1500) = 'd', '1', '2', '3', '4'",
       blank(10) + " " + blank(10) + " " + blank(10) + " " + blank(10) + " " + blank(10) + " | " + blank(10) + " " +
           blank(10) + " " + blank(10) + " " + blank(10) + " " + blank(10) + " | 'd         '(10) '1         '(10) "
           "'2         '(10) '3         '(10) '4         '(10)"},
      {"def_add_int_coord", [](const InputData& k) { return show_table(k.def_add_int_coord); },
       "-1 -1 -1 -1 | -1 -1 -1 -1 | -1 -1 -1 -1", "def_add_int_coord = 1 2 0 0", "1 2 0 0 | -1 -1 -1 -1 | -1 -1 -1 -1"},
      {"def_del_int_coord", [](const InputData& k) { return show_table(k.def_del_int_coord); },
       "-1 -1 -1 -1 | -1 -1 -1 -1 | -1 -1 -1 -1", "def_del_int_coord(:,2) = 1 2 3 0",
       "-1 -1 -1 -1 | 1 2 3 0 | -1 -1 -1 -1"},
      {"fnacme", [](const InputData& k) { return show(k.fnacme); }, blank(input_data::file_name_len), "fnacme = 'nac.out'",
       show(rt::fit("nac.out", input_data::file_name_len))},
      {"proj_nacme", [](const InputData& k) { return show(k.proj_nacme); }, "0", "proj_nacme = 2", "2"},
      {"mass_atom", [](const InputData& k) { return show_list(k.mass_atom); }, "-1 -1 -1", "mass_atom(2) = 2.014",
       "-1 2.0139999999999998 -1"},
      {"mass_type", [](const InputData& k) { return show_list(k.mass_type); }, "-1 -1 -1", "mass_type = 1.0, 3*2.0",
       "1 2 -1"},
      {"mode_block", [](const InputData& k) { return show_table(k.mode_block); }, "-1 -1 | -1 -1 | -1 -1",
       "mode_block(1:2,4) = 3, 4", "-1 -1 | -1 -1 | -1 -1"},
      {"dush_block", [](const InputData& k) { return show_table(k.dush_block); }, "-1 -1 | -1 -1 | -1 -1",
       "dush_block = 7 9 10 12", "7 9 | 10 12 | -1 -1"},
      {"if_dush_block", [](const InputData& k) { return show(k.if_dush_block); }, "F", "if_dush_block = T", "T"},
      {"if_mode_block", [](const InputData& k) { return show(k.if_mode_block); }, "F", "if_mode_block = T", "T"},
      {"if_add_int_coord", [](const InputData& k) { return show(k.if_add_int_coord); }, "F",
       "if_add_int_coord = T", "T"},
      {"if_del_int_coord", [](const InputData& k) { return show(k.if_del_int_coord); }, "F",
       "if_del_int_coord = T", "T"},
      {"gcut", [](const InputData& k) { return show(k.gcut); }, "1e-08", "gcut = 1.0D-6", "9.9999999999999995e-07"},
      {"set_cart", [](const InputData& k) { return show(k.set_cart); }, "F", "SET_CART = .TRUE.", "T"},
      {"symm_tol", [](const InputData& k) { return show(k.symm_tol); }, "0.01", "symm_tol = 0.05",
       "0.050000000000000003"},
      {"same_hessian", [](const InputData& k) { return show(k.same_hessian); }, "0", "same_hessian = 2", "2"},
      {"select_state", [](const InputData& k) { return show(k.select_state); }, "0", "select_state = 1", "1"},
      {"proj_tdipd", [](const InputData& k) { return show(k.proj_tdipd); }, "0", "proj_tdipd = 1", "1"},
      {"ftdipd", [](const InputData& k) { return show(k.ftdipd); }, blank(input_data::file_name_len), "ftdipd = \"dip.out\"",
       show(rt::fit("dip.out", input_data::file_name_len))},
      {"eckart_mirror", [](const InputData& k) { return show(k.eckart_mirror); }, "T", "eckart_mirror = F", "F"},
      {"dushin_int", [](const InputData& k) { return show(k.dushin_int); }, "F", "dushin_int = T", "T"},
      {"dint_type", [](const InputData& k) { return show(k.dint_type); }, "2", "dint_type = 1", "1"},
      {"order_int_for", [](const InputData& k) { return show(k.order_int_for); }, "0", "order_int_for = 2", "2"},
      {"check_gmatrix_stop", [](const InputData& k) { return show(k.check_gmatrix_stop); }, "T",
       "check_gmatrix_stop = F", "F"},
      {"finit_final", [](const InputData& k) { return show(k.finit_final); }, blank(input_data::file_name_len),
       "finit_final = 'sp.out'", show(rt::fit("sp.out", input_data::file_name_len))},
      {"if_output_bin", [](const InputData& k) { return show(k.if_output_bin); }, "F", "if_output_bin = T", "T"},
      {"print_level", [](const InputData& k) { return show(k.print_level); }, "0", "print_level = 1", "1"},
      {"set_eckart_order", [](const InputData& k) { return show(k.set_eckart_order); }, "0",
       "set_eckart_order = 4", "4"},
  };
  return rows;
}

// Writes the input file into dir and reads it as the program does.
void read_from(const test_support::ScratchDir& dir, const std::string& text, InputData& keys) {
  // The path is brought to the fixed width of finp before the read. Callers run init first, since
  // a key the text does not name keeps the value it already has.
  keys.finp = rt::fit(dir.write("kvx.inp", text), input_data::file_name_len);
  input_data::read_input(keys);
}

// The defaults come from init and not from construction: a fresh object has eckart_rot 0 and
// map_atoms false, where init gives 2 and true. Code that skipped init would therefore run on
// zeros, not on the documented defaults.
TEST(InputData, EveryKeyAndFlagIsZeroBeforeInit) {
  const InputData k;
  EXPECT_EQ(k.eckart_rot, 0);
  EXPECT_FALSE(k.map_atoms);
  EXPECT_EQ(k.gcut, 0.0);
  EXPECT_EQ(k.modify_mode, std::string(5, '\0'));
  EXPECT_EQ(k.ffreq(2), std::string(input_data::file_name_len, '\0'));
  // The last element of a table of 4 fields by 1500 entries, so the zeros are seen to reach its
  // end; the text table below it has 5 fields for each entry.
  EXPECT_EQ(k.def_add_int_coord(4, 1500), 0);
  EXPECT_EQ(k.def_add_int_coord_c(5, 1500), std::string(10, '\0'));
  EXPECT_EQ(k.mass_type(1500), 0.0);
  // From here on the members are not keys of the group and have no row in key_rows, so this test
  // checks them by name.
  EXPECT_EQ(k.finp, std::string(input_data::file_name_len, '\0'));
  EXPECT_EQ(k.prefix, std::string(input_data::file_name_len, '\0'));
  EXPECT_EQ(k.def_add_int_type(1), std::string(1, '\0'));
}

TEST(InputData, InitGivesEachOfTheFiftySixKeysItsDefault) {
  InputData k;
  input_data::init(k);
  for (const KeyRow& row : key_rows()) EXPECT_EQ(row.get(k), row.default_value) << row.key;
  // Catches a row dropped from or added to the table without a change of the count; the loop above
  // would pass silently over a missing row.
  EXPECT_EQ(key_rows().size(), 56u) << "one row per key of the group";
  // These three flags are no keys of the group, so the loop over the rows does not reach them.
  EXPECT_FALSE(k.if_cal_reorg);
  EXPECT_FALSE(k.do_nacme);
  EXPECT_FALSE(k.do_tdipd);
}

// Each assignment is read alone and then held against the other keys as well, which finds a value
// that lands in the wrong key: checking only the assigned key would miss that it also changed a
// neighbour.
TEST(InputData, EachKeyIsReadByItsNameAndTheOthersKeepTheirDefaults) {
  for (const KeyRow& row : key_rows()) {
    test_support::ScratchDir dir;
    // A new object for each row, so that no value from an earlier assignment is left to be taken
    // for a default.
    InputData k;
    input_data::init(k);
    read_from(dir, std::string("&kvx\n  ") + row.assignment + "\n/\n", k);
    EXPECT_EQ(row.get(k), row.read_value) << row.assignment;
    for (const KeyRow& other : key_rows()) {
      // The four counts follow the list keys they count.
      const std::string name = other.key;
      // The list keys are left out together with their counts because they change under each
      // other's rows: the row n_add_int_coord assigns def_add_int_coord, and the text form
      // def_add_int_coord_c is converted into def_add_int_coord. Their values are checked through
      // their own rows above. The prefix includes the underscore, so n3all is still compared.
      const bool counted = name.rfind("n_", 0) == 0 || name == "def_add_int_coord" ||
                           name == "def_add_int_coord_c" || name == "def_del_int_coord" || name == "mode_block" ||
                           name == "dush_block";
      // name is a std::string, so this compares the characters of the two names and not their
      // addresses.
      if (name != row.key && !counted) {
        EXPECT_EQ(other.get(k), other.default_value) << row.assignment << ": " << name;
      }
    }
  }
}

// Unlike a KeyRow, a case may assign several keys at once and its get may join several values,
// such as a count and a column, into one expected text.
struct InputCase {
  const char* what;
  const char* group;  // the body of &kvx ... /
  std::function<std::string(const InputData&)> get;
  std::string expected;
};

// An entry counts by its first element alone: with -1 or 0 there it is not counted, whatever its
// other elements hold. The count is the number of filled entries and not the highest index, so
// entries 1 and 3 give 2. An entry given in both forms counts once.
TEST(InputData, ReadRecountsTheListKeysAndConvertsTheTextForm) {
  // The four counts go into one text, so each case also shows that filling one list leaves the
  // counts of the others alone.
  const auto counts = [](const InputData& k) {
    return "mode " + show(k.n_mode_block) + " dush " + show(k.n_dush_block) + " add " + show(k.n_add_int_coord) +
           " del " + show(k.n_del_int_coord);
  };
  // The index is captured by value because the returned function is called later, in the loop over
  // the cases, when the parameter i no longer exists.
  const auto add_entry = [](int i) {
    return [i](const InputData& k) { return show_column(k.def_add_int_coord, i); };
  };
  // In the text form, field 1 is the code letter and fields 2 to 5 become elements 1 to 4: 'a',
  // '1', '2', '3', '0' gives 1 2 3 0. Blanks around a number do not matter, so ' 4' and '5 ' give
  // 4 and 5, and these replace the integers 1 and 2 given for the same entry.
  const std::vector<InputCase> cases = {
      {"n_add_int_coord = 5 with two added coordinates gives 2",
       "n_add_int_coord = 5, def_add_int_coord(:,1) = 1 2 0 0, def_add_int_coord(:,2) = 2 3 0 0", counts,
       "mode 0 dush 0 add 2 del 0"},
      {"counts given in the input are discarded", "n_mode_block = 9, n_dush_block = 4, n_del_int_coord = 7",
       counts, "mode 0 dush 0 add 0 del 0"},
      {"three Duschinsky and two mode blocks count in any order",
       "dush_block(:,5) = 1 2, mode_block(:,1) = 7 8, dush_block(:,1) = 3 4, mode_block(:,1500) = 9 9, "
       "dush_block(:,2) = 5 6",
       counts, "mode 2 dush 3 add 0 del 0"},
      {"entries after a gap count: 1 and 3 given, 2 empty",
       "def_add_int_coord(:,1) = 1 2 0 0, def_add_int_coord(:,3) = 1 3 0 0, def_del_int_coord(:,1) = 1 2 0 0, "
       "def_del_int_coord(:,3) = 2 3 0 0",
       counts, "mode 0 dush 0 add 2 del 2"},
      {"only the first element of an entry decides",
       "mode_block(2,1) = 5, def_add_int_coord(2:4,1) = 1 2 3, dush_block(1,1) = 0", counts,
       "mode 0 dush 0 add 0 del 0"},
      {"the text form (1:5,2) = 'a','1','2','3','0' is converted",
       "def_add_int_coord_c(1:5,2) = 'a', '1', '2', '3', '0'", add_entry(2), "1 2 3 0"},
      {"the text form counts once and leaves the other entries alone",
       "def_add_int_coord_c(1:5,2) = 'a', '1', '2', '3', '0'",
       [](const InputData& k) { return show(k.n_add_int_coord) + " / " + show_column(k.def_add_int_coord, 1); },
       "1 / -1 -1 -1 -1"},
      {"an entry given only in integer form counts once", "def_add_int_coord(:,7) = 1, 2, 0, 0",
       [](const InputData& k) { return show(k.n_add_int_coord) + " / " + show_column(k.def_add_int_coord, 7); },
       "1 / 1 2 0 0"},
      {"the text form wins over the integer form of the same entry",
       "def_add_int_coord(:,7) = 1, 2, 0, 0, def_add_int_coord_c(:,7) = 'b', ' 4', '5 ', '0', '0'",
       [](const InputData& k) { return show(k.n_add_int_coord) + " / " + show_column(k.def_add_int_coord, 7); },
       "1 / 4 5 0 0"},
      {"the code letter is not interpreted", "def_add_int_coord_c(:,1) = 'x', '1', '2', '0', '0'", add_entry(1),
       "1 2 0 0"},
      {"keys and logicals in capitals are read", "SET_CART = .TRUE., If_Symm = T",
       [](const InputData& k) { return show(k.set_cart) + show(k.if_symm); }, "TT"},
      {"a text longer than its key is cut: 'closed' arrives as 'close'", "modify_mode = 'closed'",
       [](const InputData& k) { return show(k.modify_mode); }, "'close'(5)"},
      {"one value for ffreq sets only the file of state 1", "ffreq = 'state1.log'",
       [](const InputData& k) { return show(rt::fit(rt::trim(k.ffreq(1)), 10)) + " " + show(k.ffreq(2).substr(0, 3)); },
       "'state1.log'(10) '@@@'(3)"},
      {"a key given twice keeps the last value", "start_mode = 1, start_mode = 7, start_mode = 1",
       [](const InputData& k) { return show(k.start_mode); }, "1"},
      {"comments and text ahead of the group are passed over", "eckart_rot = 0 ! no Eckart rotation",
       [](const InputData& k) { return show(k.eckart_rot); }, "0"},
  };
  for (const InputCase& c : cases) {
    test_support::ScratchDir dir;
    InputData k;
    input_data::init(k);
    // A title line, a stray &end and the group name in capitals stand ahead of each case, so all
    // of them depend on the reader finding the group past other text. The slash has a line of its
    // own because a case may end in a comment after an exclamation mark, which would otherwise
    // swallow it and leave the group open.
    read_from(dir, std::string("a title line\n&end\n&KVX\n") + c.group + "\n/\n", k);
    EXPECT_EQ(c.get(k), c.expected) << c.what;
  }
}

TEST(InputData, ReadClosesTheInputFile) {
  test_support::ScratchDir dir;
  InputData k;
  input_data::init(k);
  // The unit is noted before the read, since afterwards nothing here tells which one was used. The
  // check rests on read_input taking the unit that get_free_fid offers.
  const int unit = rt::get_free_fid();
  read_from(dir, "&kvx ffreq = 'a', 'b' /\n", k);
  EXPECT_FALSE(rt::is_open(unit));
}

// A QM/MM region of some thousand atoms: any of its atoms takes an isotope
// mass, up to atom 100000, beyond any Hessian a run can hold.
TEST(InputData, AnAtomOfAMoleculeOfThousandsOfAtomsTakesItsIsotopeMass) {
  test_support::ScratchDir dir;
  InputData k;
  input_data::init(k);
  // 1501 is the first index past the 1500 elements of mass_type, and 100000 is the last one
  // allowed; 100001 is among the failures below.
  read_from(dir, "&kvx if_isotope = T, mass_atom(1501) = 2.014, mass_atom(4000) = 13.0034, "
                 "mass_atom(100000) = 18.0 /\n",
            k);
  // The neighbour that was not assigned still has its default, so the value meant for atom 1501
  // did not land one element early.
  EXPECT_EQ(k.mass_atom(1500), -1.0);
  EXPECT_EQ(k.mass_atom(1501), 2.014);
  EXPECT_EQ(k.mass_atom(4000), 13.0034);
  EXPECT_EQ(k.mass_atom(100000), 18.0);
}

// The message is only searched for the text in named, so its wording may change as long as it
// still names the key, element or file.
struct FailureCase {
  const char* what;
  const char* input;  // whole file; nullptr: no file at all
  const char* named;  // what the message must name
};

TEST(InputData, UnreadableInputIsARunTimeErrorNamingTheKey) {
  // The index cases go one step past a bound: 100001, 1501, and five fields where an entry has
  // four. A bad text field is named by its place in the text table: in entry 4 the fields are 'a',
  // '1', '2', 'x3', '0', so x3 is (4,4). With only 'b' and '1' given, fields 3 to 5 stay blank and
  // the first of them, (3,1), is named.
  const std::vector<FailureCase> cases = {
      {"an unknown key", "&kvx ffreq = 'a', 'b', bogus_key = 1 /\n", "bogus_key"},
      {"an index outside the bounds", "&kvx mass_atom(100001) = 2.0 /\n", "mass_atom"},
      {"an index outside the bounds of another list", "&kvx mass_type(1501) = 2.0 /\n", "mass_type"},
      {"a section outside the bounds", "&kvx def_add_int_coord(1:5,1) = 1 2 3 4 5 /\n", "def_add_int_coord"},
      {"a value of the wrong type", "&kvx eckart_rot = 'two' /\n", "eckart_rot"},
      {"a blank text atom field", "&kvx def_add_int_coord_c(1:2,1) = 'b', '1' /\n", "def_add_int_coord_c(3,1)"},
      {"a text atom field that is no integer", "&kvx def_add_int_coord_c(:,4) = 'a', '1', '2', 'x3', '0' /\n",
       "def_add_int_coord_c(4,4)"},
      {"a text atom field with a fraction", "&kvx def_add_int_coord_c(:,1) = 'b', '1', '2.5', '0', '0' /\n",
       "def_add_int_coord_c(3,1)"},
      {"no group kvx in the file", "&control natom = 3 /\n", "&kvx"},
      {"a missing input file", nullptr, "kvx.inp"},
  };
  for (const FailureCase& c : cases) {
    test_support::ScratchDir dir;
    InputData k;
    input_data::init(k);
    if (c.input != nullptr) dir.write("kvx.inp", c.input);
    // The name is set here and not through read_from, which would write a file: the case without
    // one needs a path to a file that does not exist.
    k.finp = rt::fit(dir.file("kvx.inp"), input_data::file_name_len);
    try {
      input_data::read_input(k);
      // Without this line a read that returned normally would pass unnoticed. It records the
      // failure and lets the remaining cases run.
      ADD_FAILURE() << c.what << ": no error";
    } catch (const rt::Termination& t) {
      // Status 2 marks a run-time error of the read. Only rt::Termination is caught, so an
      // exception of another type fails the test too.
      EXPECT_EQ(t.status(), 2) << c.what;
      EXPECT_NE(t.message().find(c.named), std::string::npos) << c.what << ": " << t.message();
    }
  }
}

TEST(InputData, NoInputFileNameIsARunTimeError) {
  InputData k;
  input_data::init(k);
  // Fitting an empty text gives a name of blanks only, and the read has to report that no file was
  // named.
  k.finp = rt::fit("", input_data::file_name_len);
  try {
    input_data::read_input(k);
    // Reached only if the read accepts the blank name and returns.
    ADD_FAILURE() << "no error";
  } catch (const rt::Termination& t) {
    EXPECT_EQ(t.status(), 2);
    EXPECT_NE(t.message().find("no input file"), std::string::npos) << t.message();
  }
}

}  // namespace
