// The quantum-chemistry output readers: which program wrote a file, and the
// atom count, atomic numbers, geometry, masses, force constants, couplings,
// energies, dipole derivatives and ONIOM layers it holds.
//
// Every reader is a pure function of the file (and the atom count it is
// given): it detects the type with qm_file_type, opens the file on a unit of
// its own, reads it from the first line with the layout of that type and
// closes it again; nothing is kept between calls. Lengths come back in bohr
// (angstrom tables are divided by 0.529177249) and masses in atomic mass
// units. The layouts live one file per format under formats/.
//
// info: 0 when the reader has read its values; -1 when the file's type has no
// layout for the quantity, or a search that the layout may miss found nothing.
// Outputs that were not read keep the values they had on entry, so a caller
// that goes on after info -1 must have set them. A file that cannot be opened,
// a marker that the layout cannot do without, a file that ends inside a table
// and a word that is not the number expected end the program with a run-time
// error (exit 2) naming the reader, the quantity and the file.
//
// Texts (file_type, version) keep their declared length, the std::string's
// size; values are cut or padded with blanks to it. Arrays are indexed from
// their own lower bounds and must hold at least natom entries (3 x natom).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "math/array_ref.hpp"
#include "qm/jobs.hpp"

namespace lib {

// The fifteen type names, in the order the detection tries them.
inline constexpr std::string_view qm_type_chemshell = "CHEMSHELL";
inline constexpr std::string_view qm_type_gaussian_log = "GAUSSIAN LOG";
inline constexpr std::string_view qm_type_gaussian_fchk = "GAUSSIAN FCHK";
inline constexpr std::string_view qm_type_molpro = "MOLPRO";
inline constexpr std::string_view qm_type_turbomole = "TURBOMOLE";
inline constexpr std::string_view qm_type_numforce = "NUMFORCE";
inline constexpr std::string_view qm_type_pwscf = "PWOUT";
inline constexpr std::string_view qm_type_vasp = "VASP";
inline constexpr std::string_view qm_type_nwchem = "NWCHEM";
inline constexpr std::string_view qm_type_cif = "CIF";
inline constexpr std::string_view qm_type_wien2k_potential = "WIEN2K_1";
inline constexpr std::string_view qm_type_wien2k_bands = "WIEN2K_spe";
inline constexpr std::string_view qm_type_gamess = "GAMESS_US";
inline constexpr std::string_view qm_type_qchem = "QCHEM";
inline constexpr std::string_view qm_type_orca_hessian = "ORCA_HESSIAN";

// The jobs of fname as its type's readers see them (qm/jobs.hpp): every
// reader below reads only the last job of the file that holds a Hessian (its
// frequency job; a Gaussian log's prints the frequencies of the checkpoint's
// Hessian), or the whole file when none does. A file that cannot be opened is
// a run-time error (exit 2).
qm::FileJobs qm_file_jobs(std::string_view fname);
// Makes unit, open on fname, a file of the type file_type, read only that
// job, for a caller that reads such a file on its own unit.
void qm_file_read_state_job(int unit, std::string_view file_type, std::string_view fname);

// Once the state of fname has been read: a file whose cut leaves the state
// in doubt after its Hessian (qm::FileJobs::cut) ends the program (exit 1),
// named as described; one that lacks its program's closing line returns the
// warning to print where the program reports (qm::unclosed_warning), else
// an empty text. Every program that reads a state asks this.
std::string qm_file_state_told(std::string_view fname, std::string_view described);

// Finds which program wrote fname by its markers, in a fixed order, and takes
// the version text that program prints. file_type and version are changed
// only by a test that matches; info is the detected group (0 to 4), or -1
// when the file cannot be opened or no test settles the type. An empty file is
// a run-time error (exit 2). Prints nothing.
void qm_file_type(std::string_view fname, std::string& file_type, std::string& version, int& info);

// The number of atoms; 0 (info -1) for a type without a count or a file that
// lacks the count's marker. No lower limit is applied.
void qm_file_natom(std::string_view fname, int& natom, int& info);

// The readers below first check natom: below 1 they print "  Error!",
// "  natom =" with the count in 20 columns and "  Stop!" on standard output
// and end the program with exit status 1.

// Atomic numbers, nat(1..natom). A symbol that names no element leaves its
// entry as it was. An atomic number outside 0..118 stops the program (exit 1).
// GAMESS labels its atoms as the input did (C, CARBON, C1, ...): its numbers
// are the nuclear charges printed beside the labels, and an atom whose charge
// is no atomic number and whose label is no element symbol stops the program
// (exit 1), naming the atom and its label.
void qm_file_nat(std::string_view fname, int natom, ArrayRef<int, 1> nat, int& info);

// Cartesian coordinates in bohr, x(1..3, 1..natom). A ChemShell, Molpro or
// Turbomole file without its coordinate table prints "Error!", "Can not
// find coordinate in ... output file, stop!" and a line naming the file and
// the heading it lacks, and ends the program (exit 1). A GAMESS table whose
// rows are not label, nuclear charge, x, y, z (or that ends before natom
// rows) is refused, naming the file and line (exit 1).
void qm_file_coord(std::string_view fname, int natom, ArrayRef<double, 2> x, int& info);

// An atom whose mass the file states for its Hessian (qm_file_mass), with
// the mass its element would have given.
struct StatedMass {
  int atom = 0;
  double element_mass = 0.0;
  double mass = 0.0;
};

// A mass the file states for its Hessian replaces the element's where the two
// differ by more than this fraction of it. Another isotope differs by a
// neutron's mass, a part in 300 of the heaviest atoms' at least, while the
// programs' tables of the elements' masses and their print (NWChem: O
// 15.994910 against 15.99491464) differ by parts in a million.
inline constexpr double other_isotope_fraction = 1e-4;

// Atomic masses in atomic mass units, mass(1..natom): the masses the file
// prints, or, layout by layout, the standard masses of its elements. Where a
// file states apart from its atoms the masses its Hessian was computed with
// (NWChem's vibrational analysis, after "mass" lines in its input), those
// are the masses, atom by atom where they differ from the element's by more
// than other_isotope_fraction; stated, when given, receives those atoms.
void qm_file_mass(std::string_view fname, int natom, ArrayRef<double, 1> mass, int& info,
                  std::vector<StatedMass>* stated = nullptr);

// The Cartesian force constants fc(1..3natom, 1..3natom), taken as hartree
// per bohr squared, from the Hessian layouts of ChemShell, Gaussian formatted
// checkpoint, Molpro, Turbomole, NWChem, NUMFORCE, ORCA, Q-Chem and GAMESS;
// a printed triangle is completed to the full symmetric matrix. NWChem prints
// only the mass-weighted projected matrix, which is turned back with the
// standard masses of its atoms (times sqrt(m_i m_j) / 1000). Elements that a
// layout does not reach keep their values; every other type reads nothing.
// info: 0 when a matrix was read, else -1. A file that holds no Hessian of its
// layout prints what is missing and ends the program (exit 1); an NWChem log
// without its mass-weighted Hessian is a run-time error (exit 2).
void qm_file_fc(std::string_view fname, int natom, ArrayRef<double, 2> fc, int& info);
// A force constant of fc(1..3natom, 1..3natom) read from fname that is no
// number, or one no molecule has (beyond lib::largest_force_constant: a
// misprint, an overflow, a damaged file), ends the program (exit 1) naming
// the file, its type, the element and the value. The callers check the
// masses first: a mass of 1e308 overflows the Hessian that NWChem's layout
// turns back with it, and the mass is what is named then.
void require_usable_force_constants(std::string_view fname, int natom, ConstArrayRef<double, 2> fc);
// The force constants fc(1..3natom, 1..3natom) read from fname must belong
// to the geometry x(1..3, 1..natom) (bohr) read from it: the same atoms in
// the same order and frame (lib::hessian_fit, within
// lib::largest_hessian_misfit). A Hessian at a point that is no minimum, or
// one whose rigid motions were not projected out, fits as well as any. One
// that does not fit ends the program (exit 1), naming the file, its type, the
// tables read and the atom that fits worst: results from it would be wrong
// without a word. The analysis program checks each state it reads. A
// ChemShell (QM/MM) Hessian is not held to this.
void require_hessian_of_geometry(std::string_view fname, int natom, ConstArrayRef<double, 2> x,
                                 ConstArrayRef<double, 2> fc);

// The analysis program (kvx) and the coupling collector (ruvolt) read
// couplings by the same rules except in two places, which this switch
// chooses:
//  - Gaussian: kvx reads the transition field only when its first row has at
//    least six words, and otherwise falls back on the coupling table with a
//    warning; ruvolt reads the field rows as they come;
//  - Q-Chem: kvx finds the energy on the first line with "Ej-Ei", ruvolt on
//    the first with "Ej-Ei=".
enum class NacmeVariant { kvx, ruvolt };

// For the first excited state: the non-adiabatic coupling vector per atom
// nacme(1..3, 1..natom) (per bohr), the transition electric field at each
// nucleus tranele(1..3, 1..natom) (atomic units) and the vertical excitation
// energy e_vert (hartree), from a Gaussian log, Molpro, Turbomole, Q-Chem or
// NWChem output. A file prints one of the two vector sets; the other follows
// from tranele = nacme * e_vert / Z and nacme = tranele * Z / e_vert with the
// nuclear charges Z. A conversion that would divide by a zero charge (a dummy
// atom) or a zero energy prints why and ends the program (exit 1). Every other
// type leaves the three outputs as they were. info: 0 when read, else -1.
void qm_file_nacme(std::string_view fname, int natom, ArrayRef<double, 2> nacme, ArrayRef<double, 2> tranele,
                   double& e_vert, int& info, NacmeVariant variant = NacmeVariant::kvx);

// From a Gaussian log of an excited-state run: energy(1) the last SCF
// energy, energy(2) the last total energy of the excited state (hartree, as
// printed), and dipole(1..3) that state's row of the last table of transition
// dipoles (atomic units). The energies are 0 until read. info is 0 only when
// the dipole was read; a file that cannot be opened, another type, or a
// missing energy, state line or table return info -1 (what was read before
// stays).
void qm_file_energy2(std::string_view fname, ArrayRef<double, 1> energy, ArrayRef<double, 1> dipole, int& info);

// From a NUMFORCE file: the transition dipole at the reference geometry
// dip0(1..3) and its derivatives tdipd(k, j, i), component k with respect to
// coordinate j of atom i (atomic units). info -1 and nothing read without the
// table or for any other type.
void qm_file_tdipd(std::string_view fname, int natom, ArrayRef<double, 1> dip0, ArrayRef<double, 3> tdipd,
                   int& info);

// Where qm_file_mass (qm_file_coord) looks in a file of the type named, in
// words a user can find in the file: for the message about a file in which it
// found nothing. Empty for a type that has no such words.
std::string_view qm_file_mass_source(std::string_view file_type);
std::string_view qm_file_coord_source(std::string_view file_type);

// From a Gaussian formatted checkpoint file: the atoms its Hessian belongs
// to, their atomic numbers nat(1..natom) ("Atomic numbers") and coordinates
// x(1..3, 1..natom) in bohr ("Current cartesian coordinates"), in the frame
// of the Hessian. info -1 and nothing read for a file of another type. A
// checkpoint without either section, or with one whose count is not natom
// (3 natom) values, cannot be matched with a log: it prints which and ends the
// program (exit 1).
void qm_file_checkpoint_geometry(std::string_view fname, int natom, ArrayRef<int, 1> nat, ArrayRef<double, 2> x,
                                 int& info);

// ONIOM layers of a Gaussian log's molecule input: nqm the number of
// high-layer atoms, nqmmm the number of all atoms (its "NAtoms=" count; left
// as it was without one). Prints the file name and the count.
void qm_file_natom_oniom_qm(std::string_view fname, int& nqm, int& nqmmm, int& info);

// The positions (1..nqmmm, ascending) of the high-layer atoms in idx(1..nqm).
// A layer word that is not made of letters prints three lines and ends the
// program (exit 1); more high-layer atoms than nqm is an index error (exit 2).
void qm_file_oniom_index(std::string_view fname, int nqm, int nqmmm, ArrayRef<int, 1> idx, int& info);

}  // namespace lib
