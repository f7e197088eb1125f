// The report's coupling section: the coupling file, the excitation energy,
// and the transition field, the coupling vector, its mass-weighted form and
// its components along the normal modes, each as read from the file beside
// the same quantity as the state now holds it, with their norms.
#pragma once

#include "kvx/states.hpp"

namespace kvx {

// Writes the section of this_ (state number istate, 1 or 2, only printed)
// into the report unit fout, for atoms 1..natom (the run's atom count) and
// modes start_mode..n3, as proj_nacm left the state:
//    1  80 "_";  "  Information of NACME";  80 "_";  empty
//    5  (2X,"NACME file ",I1,7X,":",2X,A)        istate, fnacm trimmed
//    6  (2X,"NACME file type    :",A20)          fnacm_type trimmed
//    7  (2X,"NACME file version :",A20)          fnacm_version trimmed
//    8  ("  Excited energy = ",F11.6," au = ",F11.6," eV =",F11.2," cm-1")
//       e_vert in hartree, eV and cm-1;  empty
//   10  the field heading;  the column-group line (103 characters);  empty
//   13  per atom (I5,A4,3F15.6,4X,3F15.6): i, symbol, tranele0, tranele
//       empty;  80 "=";  empty
//   17  the NACME(x) heading and its two formula lines;  column groups;
//       empty;  per atom i, symbol, nacme_x0, nacme_x;  empty;  a dash line;
//   25  (4X,"norm of NACME(x) is ",F15.6," au",F15.6," au");  "=" line; empty
//   28  the NACME(q) headings;  column groups;  empty;  per atom i, symbol,
//       nacme_xq0, nacme_xq;  empty;  80 "_";  the norm record of NACME(q);
//       80 "=";  empty
//   38  the NACME(Q) heading;  column groups;  empty;
//   41  (2A5,2A15) "m", "n", "freq(cm-1)", "nacme_L(au)";  empty
//   43  per mode i (2I5,F15.4,F15.9,4X,F15.9): i, i-6, freq(i) in cm-1,
//       nacme_q0(i), nacme_q(i);  empty;  80 "_";  the norm record of
//       NACME(Q);  80 "=";  empty;  80 "_"
// The as-read value comes first in every row and every norm record.
void print_nacm(const file_class::states& this_, int istate, int fout, int natom);

}  // namespace kvx
