// Storage of the mode-block and Duschinsky-block reduction and of its block
// result writer. No step of a run reaches that reduction, so in a run
// modify_n3 stays 0 and every array stays absent.
//
// n3 below is parameters::Run::n3 (state 1's), k is modify_n3.
#pragma once

#include <string>

#include "rt/array.hpp"

namespace newdushin {

struct Data {
  int modify_n3 = 0;  // number of modes of the block basis
  rt::Array<double, 1> new_lamt{"newdushin%new_lamt", 2};
  rt::Array<double, 1> new_e00{"newdushin%new_e00", 3};

  // Created by allocate_modify_ord.
  rt::Array<int, 1> modify_ord{"newdushin%modify_ord"};          // (n3)
  rt::Array<double, 3> new_dush_n3{"newdushin%new_dush_n3"};    // (n3, n3, 2)
  rt::Array<double, 2> new_d_n3{"newdushin%new_d_n3"};          // (n3, 2)
  rt::Array<double, 2> new_freq_n3{"newdushin%new_freq_n3"};    // (n3, 2)
  rt::Array<std::string, 2> new_symm_n3{"newdushin%new_symm_n3"};  // (n3, 2), 4 characters
  rt::Array<int, 1> new_n_n3{"newdushin%new_n_n3"};              // (n3)
  rt::Array<int, 1> new_m_n3{"newdushin%new_m_n3"};
  rt::Array<int, 1> new_g_n3{"newdushin%new_g_n3"};
  rt::Array<int, 1> new_e_n3{"newdushin%new_e_n3"};
  rt::Array<double, 1> new_sge_n3{"newdushin%new_sge_n3"};      // (n3)

  // Created by allocatenewdushindata.
  rt::Array<int, 1> new_n{"newdushin%new_n"};  // (k)
  rt::Array<int, 1> new_m{"newdushin%new_m"};
  rt::Array<int, 1> new_g{"newdushin%new_g"};
  rt::Array<int, 1> new_e{"newdushin%new_e"};
  rt::Array<double, 1> new_sge{"newdushin%new_sge"};            // (k)
  rt::Array<std::string, 2> new_symm{"newdushin%new_symm"};     // (k, 2), 4 characters
  rt::Array<double, 2> new_freq{"newdushin%new_freq"};          // (k, 2), to new_lam
  rt::Array<double, 2> new_freq_au{"newdushin%new_freq_au"};
  rt::Array<double, 2> new_d{"newdushin%new_d"};
  rt::Array<double, 2> new_delta{"newdushin%new_delta"};
  rt::Array<double, 2> new_hr{"newdushin%new_hr"};
  rt::Array<double, 2> new_lam{"newdushin%new_lam"};
  rt::Array<double, 3> new_dush{"newdushin%new_dush"};          // (k, k, 2)
  rt::Array<double, 3> c_nac_block{"newdushin%c_nac_block"};    // (n3, k, 2)
  rt::Array<double, 1> nacme_q_block{"newdushin%nacme_q_block"};    // (k)
  rt::Array<std::string, 2> irrep_q_block{"newdushin%irrep_q_block"};  // (k, 2), 4 characters
  rt::Array<double, 2> freq_q_block{"newdushin%freq_q_block"};  // (k, 2)
};

// When n3 > 0, creates the ten n3-sized arrays (an existing one is a
// run-time error, exit 2); otherwise does nothing.
void allocate_modify_ord(Data& nd, int n3);
// When n3 > 0, releases those ten arrays, each only if present.
void deallocate_modify_ord(Data& nd, int n3);
// When modify_n3 is not 0, creates the seventeen block arrays; a negative
// modify_n3 gives them extent 0 in k.
void allocatenewdushindata(Data& nd, int n3);
// When modify_n3 is not 0, releases those arrays, each only if present.
void deallocatenewdushindata(Data& nd);

}  // namespace newdushin
