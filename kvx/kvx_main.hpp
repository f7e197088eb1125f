// The analysis program kvx: one analysis of a molecule in two electronic
// states, from the input group to the result files, in one pass and in a
// fixed order. kvx_main is the run; the other routines here are the steps
// the main program takes itself rather than handing them to a state
// operation.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kvx/reading/input_data.hpp"
#include "kvx/parameters.hpp"
#include "rt/workspace.hpp"

namespace kvx {

// The run; args are the command-line arguments without the program name
// (the first names the input file, the rest are ignored).
void kvx_main(const std::vector<std::string>& args);

// The Eckart step (eckart_rot 2 after the projection, 1 after the bonds and
// internal coordinates): do_eckart turns state 1 into state 2's frame, then
// both geometries are printed under "Eckart   Coordinate (Angstrom) for
// state i".
void eckart_alignment(const input_data::InputData& keys, parameters::Run& run);

// Told the name of each phase of a run as the phase begins ("reading",
// "frame and projection", "normal modes", "point groups", "internal
// coordinates", "Duschinsky", "writing", and with internal coordinates
// "internal-coordinate Duschinsky" between the Cartesian result files and
// the internal-coordinate ones, then "writing" again), so that a benchmark
// can time them.
using PhaseMark = std::function<void(std::string_view)>;
// The same run, marking its phases.
void kvx_main_with_phases(const std::vector<std::string>& args, const PhaseMark& mark);
// The same, its steps' large work arrays borrowed from work.
void kvx_main_with_phases(const std::vector<std::string>& args, const PhaseMark& mark, rt::Workspace work);

// Both frequency files must be named: a run without them has nothing to
// analyse. Otherwise a message naming the key on standard output and exit 1.
void require_frequency_files(const input_data::InputData& keys);

// Every frequency, coupling and dipole file a key names (ffreq, fnacme,
// ftdipd) must open for reading: else a run-time error (exit 2) naming the
// key, what the file is for, the file and the cause, before anything is
// read (rt::require_openable_inputs). The file of the four-point energies
// (finit_final) has a stop of its own (exit 1).
void require_openable_inputs(const input_data::InputData& keys);

// A run must never write over what it reads: when the input file, a file
// that a key names (ffreq, fnacme, ftdipd, finit_final) or the checkpoint
// file of a Gaussian log is one of the files the run writes
// (output_file_names: the same file, also through a link, or the same name
// where it does not exist yet), a message naming both on standard output and
// exit 1, before any output is opened (rt::require_inputs_apart_from_outputs).
void require_inputs_apart_from_outputs(const input_data::InputData& keys);

// Opens the report, the trimmed prefix followed by ".out", on the report unit
// (created, or emptied when it exists).
void open_report(const input_data::InputData& keys);

// do_nacme and do_tdipd: the coupling and dipole steps run when their file
// keys name a file.
void set_run_flags(input_data::InputData& keys);

// The settings each state record carries: its frequency file, start_mode
// and symm_tol, and the coupling and dipole file names when they are given.
void copy_settings_to_states(const input_data::InputData& keys, parameters::Run& run);

// A state of one atom has no vibration: its three coordinates move it whole
// (three translations, and no rotation turns a point), so neither the
// Cartesian nor the internal-coordinate analysis has a mode to give, and a
// result file without a vibration is one the sum-over-states program
// cannot read. Such a state (the first, when both are) ends the run with a
// message naming it, its frequency file and why on standard output and exit
// 1, before any state is read further and any result is written.
void require_vibrations(const parameters::Run& run);

// Both states are analysed with state 1's sizes, so the two frequency files
// must describe the same number of atoms. Otherwise a message naming both
// files and both counts on standard output and exit 1, before any array is
// sized.
void check_atom_counts(const parameters::Run& run);

// Every two-state result pairs atom i of state 1 with atom i of state 2, so
// both states must list the same elements in the same order. Otherwise a
// message naming the first atom that differs, its element in each state and
// both files on standard output and exit 1. Runs once both states are read.
void check_atom_kinds(const parameters::Run& run);

// Chooses the state whose geometry the coupling (or dipole) file belongs to:
// state 1 when it matches, else state 2 when that matches. When neither does,
// the file's message goes to standard output and the state named by the key
// (proj_nacme or proj_tdipd) as the input left it is used, with a line
// saying so (the caller then takes the file as that state's, so that its
// geometry and data are turned into the state's frame like those of a file
// that matches); a key that names no state (not 1 or 2) ends the run with
// exit 1, since there is no state to project onto.
void choose_matching_state(bool matches_state1, bool matches_state2, int& proj, std::string_view key_name,
                           std::string_view file);

// select_state 1: state 2 takes state 1's Cartesian force constants as read
// (fc) and works from them: its mass-weighted Hessian, the master
// copy from which the frame step rebuilds fc, is formed anew from them with
// state 2's own masses; 2: the reverse; any other value: nothing. So the
// key gives the same results with and without if_isotope (whose step
// rebuilds the mass-weighted Hessian from fc as well). The receiving state's
// "Original freq" stay those of its own file.
void copy_selected_force_constants(parameters::Run& run, int select_state);

}  // namespace kvx
