// The description lines of the mode table in the result files: the older
// layout's heading lines and the legend of the columns, which the Cartesian
// program's result file repeats as they stand.
#pragma once

#include <array>
#include <string_view>

namespace kvx {

inline constexpr std::array<std::string_view, 5> older_description = {
    "    Qg = S Qe + D",
    "    Fix g of S(g,e), change e of S(g,e)",
    "    DATA for Absorption",
    "    1              : ground  state",
    "    2              : excited state",
};

inline constexpr std::array<std::string_view, 8> mode_legend = {
    "    n              : index of mode, from 1 to 3n",
    "    m              : index of mode, from 1 to 3n-6",
    "    sym            : irreducible representation",
    "    freq   (cm-1 ) : frequency",
    "    D      (a.u. ) : displacement of mode",
    "    delta  ( 1   ) : dimensionless projection, delta = D * SQRT(freq)",
    "    HR     ( 1   ) : Huang-Rhys factor, HR = 0.5 * delta^2 ",
    "    lam    (cm-1 ) : reorganization energy, lam = HR * \\hbar * freq",
};

}  // namespace kvx
