// Run-wide data of the analysis program: the two state records, the atom
// and coordinate counts taken from state 1, and the report unit. The main
// program owns one parameters::Run and hands it to the steps that need it.
//
// The module also carries a set of work arrays (parameters::Variables) with
// their create and release operations; no step of a run uses them.
#pragma once

#include <string>

#include "kvx/states.hpp"
#include "rt/array.hpp"
#include "rt/workspace.hpp"

namespace parameters {

// Unit of the report kvx.out, open from start-up to the end of the run.
inline constexpr int fout = 16;

struct Run {
  // The large work arrays that the steps borrow and give back, kept from one
  // step and one state to the next.
  rt::Workspace work;
  // state(1), the initial state, and state(2), the final state. A checked
  // array, so that a state number other than 1 or 2 is an index error.
  rt::Array<file_class::states, 1> state{"state", 2};
  // natom and n3 of state 1, set once both states know their sizes.
  int natom = 0;
  int n3 = 0;
  // Set by no step; read only by a routine without a caller.
  int n = 0;
};

// The module's work arrays; natom and n3 below are Run::natom and Run::n3.
// Text declared lengths: irrep 6, symbol 3, irrep_q_n3 3, sym_num 10.
struct Variables {
  rt::Array<double, 3> x{"parameters%x"};                  // (3, natom, 2)
  rt::Array<double, 3> x_orig{"parameters%x_orig"};        // (3, natom, 2)
  rt::Array<std::string, 2> irrep{"parameters%irrep"};     // (n3, 2)
  rt::Array<int, 2> nat{"parameters%nat"};                 // (natom, 2)
  rt::Array<std::string, 2> symbol{"parameters%symbol"};   // (natom, 2)
  rt::Array<double, 2> atmas{"parameters%atmas"};          // (natom, 2)
  rt::Array<double, 2> new_o_atmas{"parameters%new_o_atmas"};
  rt::Array<double, 3> fc{"parameters%fc"};                // (n3, n3, 2), to new_dush_int
  rt::Array<double, 3> fc_orig{"parameters%fc_orig"};
  rt::Array<double, 3> fcm{"parameters%fcm"};
  rt::Array<double, 3> new_fcp{"parameters%new_fcp"};
  rt::Array<double, 3> new_fcmp{"parameters%new_fcmp"};
  rt::Array<double, 3> new_c{"parameters%new_c"};
  rt::Array<double, 3> new_cm{"parameters%new_cm"};
  rt::Array<double, 3> new_cp{"parameters%new_cp"};
  rt::Array<double, 3> new_cmp{"parameters%new_cmp"};
  rt::Array<double, 3> new_dush_cart{"parameters%new_dush_cart"};
  rt::Array<double, 3> new_dush_int{"parameters%new_dush_int"};
  rt::Array<double, 2> ratmas{"parameters%ratmas"};        // (n3, 2)
  rt::Array<double, 2> new_d_cart{"parameters%new_d_cart"};
  rt::Array<double, 2> new_d_int{"parameters%new_d_int"};
  rt::Array<double, 2> nacme_x{"parameters%nacme_x"};      // (3, natom)
  rt::Array<double, 2> nacme_xq{"parameters%nacme_xq"};
  rt::Array<double, 1> nacme_xq_n3{"parameters%nacme_xq_n3"};  // (n3)
  rt::Array<double, 1> nacme_q_n3{"parameters%nacme_q_n3"};
  rt::Array<double, 2> nacme_o_x{"parameters%nacme_o_x"};      // (3, natom)
  rt::Array<double, 2> nacme_o_xq{"parameters%nacme_o_xq"};
  rt::Array<double, 1> nacme_o_xq_n3{"parameters%nacme_o_xq_n3"};  // (n3)
  rt::Array<double, 1> nacme_o_q_n3{"parameters%nacme_o_q_n3"};
  rt::Array<double, 1> nacme_mass{"parameters%nacme_mass"};    // (natom)
  rt::Array<double, 2> new_freq_nac{"parameters%new_freq_nac"};  // (n3, 2)
  rt::Array<double, 2> d_sign_cart{"parameters%d_sign_cart"};
  rt::Array<double, 3> c_nac_n3{"parameters%c_nac_n3"};        // (n3, n3, 2)
  rt::Array<double, 2> freq_q_n3{"parameters%freq_q_n3"};      // (n3, 2)
  rt::Array<std::string, 2> irrep_q_n3{"parameters%irrep_q_n3"};  // (n3, 2)
  rt::Array<double, 2> nacme_coord{"parameters%nacme_coord"};  // (3, natom), to tranele
  rt::Array<double, 2> nacme_coord1{"parameters%nacme_coord1"};
  rt::Array<double, 2> tranele_o{"parameters%tranele_o"};
  rt::Array<double, 2> tranele{"parameters%tranele"};
  rt::Array<std::string, 2> sym_num{"parameters%sym_num"};     // (natom, 2)
  rt::Array<int, 1> bond_num{"parameters%bond_num"};           // (natom)
  rt::Array<bool, 2> bond_new{"parameters%bond_new"};          // (natom, natom)
  rt::Array<double, 2> trans_symm{"parameters%trans_symm"};    // (n3, n3)
  rt::Array<double, 2> zs{"parameters%zs"};                    // (6000, 2)
  rt::Array<int, 2> iztypes{"parameters%iztypes"};             // (6000, 2)
  rt::Array<int, 3> intdefs{"parameters%intdefs"};             // (4, 6000, 2)
  rt::Array<double, 2> scales{"parameters%scales"};            // (6000, 2)
  rt::Array<double, 2> brs{"parameters%brs"};                  // (6000, 2)
  rt::Array<double, 3> redtrs{"parameters%redtrs"};            // (6000, 6000, 2)
  rt::Array<double, 3> bs{"parameters%bs"};                    // (6000, n3, 2)
  rt::Array<bool, 3> bonds{"parameters%bonds"};                // (500, 500, 2)
};

// Creates the 51 work arrays in the order above; an array that exists
// already is a run-time error (exit 2). redtrs takes 576 MB whatever the
// molecule.
void allocate_variables(Variables& v, int natom, int n3);
// Releases the 51 arrays; an array that does not exist is a run-time error
// (exit 2) at the first one met.
void deallocate_variables(Variables& v);

}  // namespace parameters
