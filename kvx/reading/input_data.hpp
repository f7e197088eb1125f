// The input of the analysis program: the 56 keys of the namelist group kvx
// and the run flags the main program derives from them. The main program
// owns one InputData for the whole run; init gives every key its default,
// read_input the user's values.
//
// Before init every key and flag is zero (text fields zero bytes). ffreq has
// no default: it stays zero bytes unless the input gives it.
#pragma once

#include <cstddef>
#include <string>

#include "kvx/fixed_text.hpp"
#include "math/dush_block_table.hpp"  // m_dush_block, mdus_block: the block table of these input data
#include "rt/array.hpp"
#include "rt/text.hpp"
#include "rt/namelist.hpp"

namespace input_data {

// Entries of every list key but mass_atom.
inline constexpr int max_list_entries = 1500;
// Entries of mass_atom, one per atom: more than any molecule whose Hessian
// a run can hold (100000 atoms make a Hessian of 720 GB), so that an atom of
// a QM/MM region of some thousand atoms can be given its isotope mass.
inline constexpr int max_isotope_atoms = 100000;
// Declared text lengths.
inline constexpr std::size_t file_name_len = rt::file_name_capacity;
inline constexpr std::size_t modify_len = 5;
inline constexpr std::size_t dush_block_diag_len = 20;
inline constexpr std::size_t int_coord_text_len = 10;
inline constexpr std::size_t int_type_len = 1;

struct InputData {
  // The keys, in the order the group declares them.
  int n_mode_block = 0;        // recounted from mode_block after the read
  int n_dush_block = 0;        // recounted from dush_block after the read
  bool proj_reorg = false;
  bool n3all = false;
  int sort_mode = 0;
  int eckart_rot = 0;          // 2: after the Hessian projection, 1: after the internal coordinates
  bool if_symm = false;
  bool enforce_symm = false;
  bool point_group = false;
  bool if_debug = false;       // read by no step
  bool if_rrs = false;
  int coord_type = 0;          // read by no step
  rt::Array<std::string, 1> ffreq = kvx::fixed_text_array<1>("ffreq", file_name_len, 2);
  bool proj_f0 = false;
  int proj_hessian = 0;
  int n_add_int_coord = 0;     // recounted after the read
  int n_del_int_coord = 0;     // recounted after the read
  std::string modify_mode = kvx::zero_text(modify_len);
  std::string modify_dush = kvx::zero_text(modify_len);
  std::string dush_block_diag = kvx::zero_text(dush_block_diag_len);
  double eps_test_orth = 0;
  bool positive_diag = false;
  bool if_isotope = false;
  bool proper_rotation = false;
  bool d_sign_same_to_cart = false;
  int start_mode = 0;
  bool map_atoms = false;
  // Added internal coordinates in text form: (1, i) a code letter,
  // (2:5, i) the four atom numbers as text.
  rt::Array<std::string, 2> def_add_int_coord_c =
      kvx::fixed_text_array<2>("def_add_int_coord_c", int_coord_text_len, 5, max_list_entries);
  rt::Array<int, 2> def_add_int_coord{"def_add_int_coord", 4, max_list_entries};
  rt::Array<int, 2> def_del_int_coord{"def_del_int_coord", 4, max_list_entries};
  std::string fnacme = kvx::zero_text(file_name_len);
  int proj_nacme = 0;
  rt::Array<double, 1> mass_atom{"mass_atom", max_isotope_atoms};
  rt::Array<double, 1> mass_type{"mass_type", max_list_entries};
  rt::Array<int, 2> mode_block{"mode_block", 2, max_list_entries};
  rt::Array<int, 2> dush_block{"dush_block", 2, max_list_entries};
  bool if_dush_block = false;
  bool if_mode_block = false;
  bool if_add_int_coord = false;
  bool if_del_int_coord = false;
  double gcut = 0;
  bool set_cart = false;
  double symm_tol = 0;
  int same_hessian = 0;
  int select_state = 0;
  int proj_tdipd = 0;
  std::string ftdipd = kvx::zero_text(file_name_len);
  bool eckart_mirror = false;
  bool dushin_int = false;
  int dint_type = 0;           // read only by a routine without a caller
  int order_int_for = 0;
  bool check_gmatrix_stop = false;
  std::string finit_final = kvx::zero_text(file_name_len);
  bool if_output_bin = false;
  int print_level = 0;
  int set_eckart_order = 0;

  // Run flags and names that are no keys.
  std::string finp = kvx::zero_text(file_name_len);    // the input file, from the command line
  std::string prefix = kvx::zero_text(file_name_len);  // stem of every output file name
  bool do_nacme = false;      // fnacme names a file
  bool do_tdipd = false;      // ftdipd names a file
  bool if_cal_reorg = false;  // finit_final names a file
  // Type ("b", "a" or "d") of each added and deleted internal coordinate,
  // set by the input check.
  rt::Array<std::string, 1> def_add_int_type =
      kvx::fixed_text_array<1>("def_add_int_type", int_type_len, max_list_entries);
  rt::Array<std::string, 1> def_del_int_type =
      kvx::fixed_text_array<1>("def_del_int_type", int_type_len, max_list_entries);
};

// The group kvx: every key of keys by its name, with its type, shape and
// declared length.
rt::Namelist key_table(InputData& keys);

// Sets the default of every key except ffreq, and if_cal_reorg to false.
void init(InputData& keys);

// Reads the group kvx from the file named by keys.finp, then recounts the
// four list keys and converts the text form of the added internal
// coordinates. A blank finp, a missing file or group, an unknown key, a bad
// index or value, and a text atom number that is not an integer are run-time
// errors (exit 2) whose messages name the file or the key. An integer key
// given a value outside its table (sort_mode 4, start_mode 3) stops the run
// with exit 1, naming the key and the values it takes.
void read_input(InputData& keys);

// The recount and conversion that read_input does after the read; entries
// are counted wherever they stand among the 1500.
void recount_list_keys(InputData& keys);

}  // namespace input_data
