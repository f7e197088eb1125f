/*
 * Reads the user's settings for a run from a Fortran-style namelist group into one InputData. A
 * table ties the key names to the members of that struct, so parsing the file fills the struct
 * directly. The defaults must be set before the read, because a key left out of the input keeps
 * the value it had. After the read the list counts are rebuilt from the lists themselves, text
 * atom numbers become integers, and choice keys are checked against their permitted values. Bad
 * input ends the run here.
 */
#include "kvx/reading/input_data.hpp"

#include <string>

#include "rt/list_input.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace input_data {

// The table refers to the members of k and does not hold values of its own: read_input parses
// through it and then finds the results in k. The returned table must therefore not outlive k.
// Text keys also pass their declared length.
rt::Namelist key_table(InputData& k) {
  rt::Namelist nl("kvx");
  // A takes() restricts the key added just before it, so the two must stay adjacent. A new add()
  // put between sort_mode and its takes() would receive the list 0 to 3 in its place, and
  // sort_mode would go unchecked.
  nl.add("n_mode_block", k.n_mode_block)
      .add("n_dush_block", k.n_dush_block)
      .add("proj_reorg", k.proj_reorg)
      .add("n3all", k.n3all)
      .add("sort_mode", k.sort_mode)
      .takes({0, 1, 2, 3}, "0: row i pairs mode i of both states; 1, 2, 3: pair the modes by their overlaps")
      .add("eckart_rot", k.eckart_rot)
      .add("if_symm", k.if_symm)
      .add("enforce_symm", k.enforce_symm)
      .add("point_group", k.point_group)
      .add("if_debug", k.if_debug)
      .add("if_rrs", k.if_rrs)
      .add("coord_type", k.coord_type)
      .add("ffreq", k.ffreq, file_name_len)
      .add("proj_f0", k.proj_f0)
      .add("proj_hessian", k.proj_hessian)
      .takes({0, 1, 2, 3}, "1, 2, 3: the methods that project translations and rotations out; 0: none")
      .add("n_add_int_coord", k.n_add_int_coord)
      .add("n_del_int_coord", k.n_del_int_coord)
      .add("modify_mode", k.modify_mode, modify_len)
      .add("modify_dush", k.modify_dush, modify_len)
      .add("dush_block_diag", k.dush_block_diag, dush_block_diag_len)
      .add("eps_test_orth", k.eps_test_orth)
      .add("positive_diag", k.positive_diag)
      .add("if_isotope", k.if_isotope)
      .add("proper_rotation", k.proper_rotation)
      .add("d_sign_same_to_cart", k.d_sign_same_to_cart)
      .add("start_mode", k.start_mode)
      .takes({1, 7}, "1: kvx.cart.nac lists all 3N modes; 7: the vibrations")
      .add("map_atoms", k.map_atoms)
      .add("def_add_int_coord_c", k.def_add_int_coord_c, int_coord_text_len)
      .add("def_add_int_coord", k.def_add_int_coord)
      .add("def_del_int_coord", k.def_del_int_coord)
      .add("fnacme", k.fnacme, file_name_len)
      .add("proj_nacme", k.proj_nacme)
      .takes({0, 1, 2}, "the state whose geometry fnacme belongs to; 0: the one that matches")
      .add("mass_atom", k.mass_atom)
      .add("mass_type", k.mass_type)
      .add("mode_block", k.mode_block)
      .add("dush_block", k.dush_block)
      .add("if_dush_block", k.if_dush_block)
      .add("if_mode_block", k.if_mode_block)
      .add("if_add_int_coord", k.if_add_int_coord)
      .add("if_del_int_coord", k.if_del_int_coord)
      .add("gcut", k.gcut)
      .add("set_cart", k.set_cart)
      .add("symm_tol", k.symm_tol)
      .add("same_hessian", k.same_hessian)
      .takes({0, 1, 2}, "1: state 2 takes state 1's Hessian and modes; 2: the reverse; 0: each its own")
      .add("select_state", k.select_state)
      .takes({0, 1, 2}, "1: state 2 takes state 1's force constants as read; 2: the reverse; 0: none")
      .add("proj_tdipd", k.proj_tdipd)
      .takes({0, 1, 2}, "the state whose geometry ftdipd belongs to; 0: the one that matches")
      .add("ftdipd", k.ftdipd, file_name_len)
      .add("eckart_mirror", k.eckart_mirror)
      .add("dushin_int", k.dushin_int)
      .add("dint_type", k.dint_type)
      .add("order_int_for", k.order_int_for)
      .takes({0, 2}, "0: the rows of proj_reorg.dat by falling total; 2: in the coordinates' own order")
      .add("check_gmatrix_stop", k.check_gmatrix_stop)
      .add("finit_final", k.finit_final, file_name_len)
      .add("if_output_bin", k.if_output_bin)
      .add("print_level", k.print_level)
      .add("set_eckart_order", k.set_eckart_order)
      .takes({0, 1, 2, 3, 4}, "1 to 4: that candidate Eckart rotation; 0: the best");
  return nl;
}

// Call this before read_input, since a later call would overwrite the user's values. It leaves
// finp alone, so the file name may be set before or after it.
void init(InputData& k) {
  k.n_mode_block = 0;
  k.n_dush_block = 0;
  k.proj_reorg = false;
  k.n3all = false;
  k.sort_mode = 0;
  k.eckart_rot = 2;
  k.if_symm = false;
  k.enforce_symm = false;
  k.point_group = false;
  k.if_debug = false;
  k.if_rrs = false;
  k.coord_type = 1;
  k.proj_f0 = false;
  k.proj_hessian = 1;
  k.n_add_int_coord = 0;
  k.n_del_int_coord = 0;
  // The text defaults use the same length constants that key_table declares, and the two must
  // change together. Here "open" has four characters for a field of five.
  k.modify_mode = rt::fit("open", modify_len);
  k.modify_dush = rt::fit("open", modify_len);
  k.dush_block_diag = rt::fit("normal mode", dush_block_diag_len);
  k.eps_test_orth = 0.001;
  k.positive_diag = false;
  k.if_isotope = false;
  k.proper_rotation = false;
  k.d_sign_same_to_cart = false;
  k.start_mode = 7;
  k.map_atoms = true;
  // A blank code letter marks a column as unused; recount_list_keys counts any column whose first
  // field is not blank.
  k.def_add_int_coord_c.fill(rt::fit("", int_coord_text_len));
  k.def_add_int_coord.fill(-1);
  k.def_del_int_coord.fill(-1);
  k.fnacme = rt::fit("", file_name_len);
  k.proj_nacme = 0;
  // Only positive masses are taken by get_isotope, so -1 leaves an atom or element with the mass
  // of its frequency file.
  k.mass_atom.fill(-1.0);
  k.mass_type.fill(-1.0);
  // The recount looks for a first entry above 0, so -1 marks a column as unused here and in the
  // other integer lists.
  k.mode_block.fill(-1);
  k.dush_block.fill(-1);
  k.if_dush_block = false;
  k.if_mode_block = false;
  k.if_add_int_coord = false;
  k.if_del_int_coord = false;
  k.gcut = 1e-8;
  k.set_cart = false;
  k.symm_tol = 0.01;
  k.same_hessian = 0;
  k.select_state = 0;
  k.proj_tdipd = 0;
  k.ftdipd = rt::fit("", file_name_len);
  k.eckart_mirror = true;
  k.dushin_int = false;
  k.dint_type = 2;
  k.order_int_for = 0;
  k.check_gmatrix_stop = true;
  k.finit_final = rt::fit("", file_name_len);
  k.if_output_bin = false;
  k.print_level = 0;
  k.set_eckart_order = 0;

  k.if_cal_reorg = false;
}

namespace {

// One atom number of an added internal coordinate, given as text: read in
// free form as one integer. A field that holds no integer (a blank one
// included) ends the run naming the element.
void convert_atom_number(InputData& k, int j, int i) {
  // Text row 1 holds the code letter, so atom number j stands in text row j + 1: rows 2 to 5 fill
  // integer rows 1 to 4. For j = 2, "12" in row 3 becomes def_add_int_coord(2, i) = 12.
  const std::string& text = k.def_add_int_coord_c(j + 1, i);
  rt::ListReader reader(text);
  if (reader.read_status(k.def_add_int_coord(j, i)) != rt::iostat_ok)
    rt::runtime_error("def_add_int_coord_c(" + std::to_string(j + 1) + "," + std::to_string(i) + ") = '" +
                      std::string(rt::trim(text)) +
                      "' is not an atom number; each of the four atom fields of an added coordinate "
                      "must hold an integer (0 where the coordinate needs no atom)");
}

}  // namespace

// Counts given in the input are discarded. Each result is the number of used columns, not the last
// index: mode_block columns 1 and 5 alone give 2.
void recount_list_keys(InputData& k) {
  k.n_mode_block = 0;
  k.n_dush_block = 0;
  k.n_add_int_coord = 0;
  k.n_del_int_coord = 0;
  for (int i = 1; i <= max_list_entries; ++i) {
    if (k.mode_block(1, i) > 0) ++k.n_mode_block;
    if (k.dush_block(1, i) > 0) ++k.n_dush_block;
    if (k.def_del_int_coord(1, i) > 0) ++k.n_del_int_coord;
    // The text form wins over the integer form. Its four numbers overwrite whatever
    // def_add_int_coord held in this column, and the else branch keeps a column given in both
    // forms from being counted twice.
    if (!rt::is_blank(k.def_add_int_coord_c(1, i))) {
      ++k.n_add_int_coord;
      for (int j = 1; j <= 4; ++j) convert_atom_number(k, j, i);
    } else if (k.def_add_int_coord(1, i) > 0) {
      ++k.n_add_int_coord;
    }
  }
}

void read_input(InputData& k) {
  if (kvx::is_unset_or_blank(k.finp))
    rt::runtime_error("no input file given: kvx reads its input group &kvx from the file named by its first "
                      "argument (kvx input.inp)");
  const int unit = rt::get_free_fid();
  rt::open_read(unit, std::string(rt::trim(k.finp)));
  rt::rewind(unit);
  rt::Namelist table = key_table(k);
  table.read(unit);
  // This must follow the read, which fills the lists and may also set the counts.
  recount_list_keys(k);
  rt::close(unit);
  // A value the key does not take is no choice the run can carry out: the
  // run stops here, before its report, rather than take it for another.
  const std::string outside = table.value_outside_table();
  // The defaults from init lie within their own lists, for instance start_mode 7 in {1, 7}, and a
  // changed default must do so too.
  if (!outside.empty()) rt::stop("Error, " + outside + ". Stop!", rt::exit_data_error);
}

}  // namespace input_data
