// How the tests start programs that may start the MPI library (corvane,
// alone or under mpirun, and anything that starts them: timeout, a script):
// every start with an MPI session directory tree of its own.
//
// Open MPI keeps a tree of session directories for each run, by default
// under /tmp/ompi.<host>.<uid>. Runs started without the launcher and told
// not to look for one (ess_singleton_isolated, which the tests set) all
// take the same job number and so the same directories in it; one run that
// ends removes them while another makes them, and that one ends at
// MPI_Init with status 1. A tree of its own (orte_tmpdir_base) for each
// start keeps every run apart; the tree goes with the start's own scratch
// folder, also where a job was killed before it could remove it.
#pragma once

#include <string>
#include <vector>

namespace test_support {

// Sets in this process's environment, for every program it starts, what
// the tests' MPI runs need: a run without the launcher does not look for
// one; the MPI library's memory kept to the end of a process is no leak of
// the program's in a sanitizer build; root may start the launcher (a CI
// machine runs the tests as root).
void set_mpi_environment();

// The environment for one start: this process's, with the MPI session
// directory tree of the start's own under session_base (a folder that the
// start alone uses, made by this call; an earlier setting of the tree's
// place is replaced).
std::vector<std::string> environment_of_start(const std::string& session_base);

}  // namespace test_support
