/*
 * Prints the coupling data of one state as fixed-width tables on a report unit. print_nacm writes
 * the section from top to bottom: it hands the three per-atom quantities to write_atom_table and
 * writes the per-mode table itself, because a mode has one component where an atom has three.
 * Vectors and norms are taken from the state as stored, so they must be final before the call; the
 * state is not changed.
 */
#include "kvx/output/report_coupling.hpp"

#include <initializer_list>
#include <string>
#include <string_view>

#include "geometry/constants.hpp"
#include "rt/format.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace kvx {

namespace {

const rt::Format file_line("(2x,'NACME file ',i1,7x,':',2x,a)");
const rt::Format type_line("(2x,'NACME file type    :',a20)");
const rt::Format version_line("(2x,'NACME file version :',a20)");
const rt::Format energy_line("('  Excited energy = ',f11.6,' au = ',f11.6,' eV =',f11.2,' cm-1')");
// The widths add up to 5 + 4 + 45 + 4 + 45 = 103 columns, the length of column_groups; a change of
// one needs a change of the other to keep the groups above their numbers.
const rt::Format atom_row("(i5,a4,3f15.6,4x,3f15.6)");
// Shared by the three norm records; the text field takes the letter x, q or Q.
const rt::Format norm_line("(4x,'norm of NACME(',a,') is ',f15.6,' au',f15.6,' au')");
// The widths 5, 5, 15, 15 repeat the first four fields of mode_row, which puts each heading flush
// right over its column.
const rt::Format mode_header("(2a5,a15,a15)");
const rt::Format mode_row("(2i5,f15.4,f15.9,4x,f15.9)");

const std::string underscores(80, '_');
const std::string equals(80, '=');
const std::string column_groups =
    std::string(30, '=') + "before rotation" + std::string(34, '=') + "after rotation" + std::string(10, '=');

// A table of one 3-vector per atom: its heading lines, the column groups, and
// per atom the quantity as read, then as the state holds it; empty lines
// around the rows.
void write_atom_table(int fout, std::initializer_list<std::string_view> heading, const file_class::states& this_,
                      int natom, const rt::Array<double, 2>& as_read, const rt::Array<double, 2>& current) {
  for (std::string_view line : heading) rt::write_line(fout, line);
  rt::write_line(fout, column_groups);
  rt::write_line(fout, "");
  // Both arrays and the symbols need at least natom entries; with natom = 0 the table has headings
  // but no rows.
  for (int i = 1; i <= natom; ++i)
    rt::write(fout, atom_row, i, this_.symbol(i), as_read(1, i), as_read(2, i), as_read(3, i), current(1, i),
              current(2, i), current(3, i));
  rt::write_line(fout, "");
}

}  // namespace

void print_nacm(const file_class::states& this_, int istate, int fout, int natom) {
  rt::write_line(fout, underscores);
  rt::write_line(fout, "  Information of NACME");
  rt::write_line(fout, underscores);
  rt::write_line(fout, "");
  rt::write(fout, file_line, istate, rt::trim(this_.fnacm));
  rt::write(fout, type_line, rt::trim(this_.fnacm_type));
  rt::write(fout, version_line, rt::trim(this_.fnacm_version));
  // One stored energy in three units: 0.1 hartree prints as about 2.721 eV and 21947 cm-1.
  rt::write(fout, energy_line, this_.e_vert, this_.e_vert * constants::hartree_to_ev,
            this_.e_vert * constants::hartree_to_wavenumber);
  rt::write_line(fout, "");

  write_atom_table(fout, {"========= Transition Elecric Field (atomic unit) ======"}, this_, natom, this_.tranele0,
                   this_.tranele);
  rt::write_line(fout, equals);
  rt::write_line(fout, "");

  write_atom_table(fout,
                   {"========= NACME(x) before scaling (atomic unit) =======", "    <\\psi_f | d \\psi_i / dR >  ",
                    "=== <\\psi_f | dV/dR | \\psi_i> / \\Delta_E  "},
                   this_, natom, this_.nacme_x0, this_.nacme_x);
  rt::write_line(fout, "  ----------------------------------------------------");
  // The norms are the stored values, not sums over the rows above, so code that changes a vector
  // has to update its norm as well.
  rt::write(fout, norm_line, "x", this_.nacme_x_norm0, this_.nacme_x_norm);
  rt::write_line(fout, "======================================================");
  rt::write_line(fout, "");

  write_atom_table(fout,
                   {"========= NACME(q) before scaling (atomic unit) =======",
                    "==================== q = sqrt(m) x  ==================="},
                   this_, natom, this_.nacme_xq0, this_.nacme_xq);
  rt::write_line(fout, underscores);
  rt::write(fout, norm_line, "q", this_.nacme_xq_norm0, this_.nacme_xq_norm);
  rt::write_line(fout, equals);
  rt::write_line(fout, "");

  rt::write_line(fout, "================ NACME(Q) (atomic unit) ===============");
  rt::write_line(fout, column_groups);
  rt::write_line(fout, "");
  rt::write(fout, mode_header, "m", "n", "freq(cm-1)", "nacme_L(au)");
  rt::write_line(fout, "");
  // Modes below start_mode are left out. The second column is i - 6, so mode 7 is numbered 1. A
  // negative frequency, the signed root of a negative eigenvalue, keeps its minus sign in cm-1.
  for (int i = this_.start_mode; i <= this_.n3; ++i)
    rt::write(fout, mode_row, i, i - 6, this_.freq(i) * constants::hartree_to_wavenumber, this_.nacme_q0(i),
              this_.nacme_q(i));
  rt::write_line(fout, "");
  rt::write_line(fout, underscores);
  rt::write(fout, norm_line, "Q", this_.nacme_q_norm0, this_.nacme_q_norm);
  rt::write_line(fout, equals);
  rt::write_line(fout, "");
  rt::write_line(fout, underscores);
}

}  // namespace kvx
