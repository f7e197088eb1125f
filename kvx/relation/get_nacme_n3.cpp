#include "kvx/relation/get_nacme_n3.hpp"

#include <string>

#include "kvx/relation/coupling_projection.hpp"
#include "kvx/output/write_nacme.hpp"
#include "rt/text.hpp"

namespace kvx {

namespace {

// The coupling file's name, built from the program's own result stem, is a
// text of 200 characters.
constexpr std::size_t nac_name_len = 200;

using file_class::states;

void project_couplings(states& st) {
  for (int a = 1; a <= st.natom; ++a)
    for (int k = 1; k <= 3; ++k) {
      const int j = 3 * (a - 1) + k;
      st.nacme_xq(k, a) = st.nacme_x(k, a) / st.sqtmass(j);
      st.nacme_xq_n3(j) = st.nacme_xq(k, a);
    }
  file_class::project_on_modes(st.n3, st.nacme_xq_n3, st.cm, st.nacme_q);
}

// The state's modes in the rows of the two-state mode table.
void write_coupling_file(const states& st, const std::string& fname) {
  const int n3 = st.n3;
  rt::Array<double, 1> freq("freq", n3);
  rt::Array<std::string, 1> irrep("irrep", n3);
  rt::Array<double, 1> nacme("nacme", n3);
  for (int i = 1; i <= n3; ++i) {
    const int j = st.order(i, 1);
    freq(i) = st.freq(j);
    irrep(i) = st.irrep(j);
    nacme(i) = st.nacme_q(j);
  }
  write_nacme(fname, n3, st.e_vert, freq, irrep, nacme, 1);
}

}  // namespace

void get_nacme_n3(rt::Array<states, 1>& state, std::string_view fname, int proj_nacme) {
  const std::string name(rt::trim(rt::fit(std::string(rt::trim(fname)) + ".nac", nac_name_len)));
  for (int i = 1; i <= 2; ++i) {
    states& st = state(i);
    if (!st.ifnac) continue;
    project_couplings(st);
    if (i == proj_nacme) write_coupling_file(st, name);
  }
}

}  // namespace kvx
