// The names of every file a run of kvx writes into its working directory:
// all but proj_reorg.dat are the run's stem (prefix, "kvx") followed by an
// extension. The run compares its inputs with these before it writes a byte.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kvx {

inline constexpr std::string_view report_extension = ".out";
// The result-file family of each coordinate treatment: kind, then member.
inline constexpr std::array<std::string_view, 4> result_kinds = {".cart", ".dint", ".diso", ".disc"};
inline constexpr std::array<std::string_view, 5> result_family_extensions = {".dat", ".abs", ".bin", ".rrs1",
                                                                             ".rrs2"};
// The coupling file, the dipole file and the visualisation files.
inline constexpr std::array<std::string_view, 7> single_file_extensions = {
    ".cart.nac", ".cart.dip", ".dx.x.com", ".dx.x.xyz", ".dx.v.xyz", ".vib1.xyz", ".vib2.xyz"};
// The reorganization energy projected onto internal coordinates.
inline constexpr std::string_view proj_reorg_file = "proj_reorg.dat";

// Every output name of a run with this stem (trailing blanks ignored).
std::vector<std::string> output_file_names(std::string_view prefix);

}  // namespace kvx
