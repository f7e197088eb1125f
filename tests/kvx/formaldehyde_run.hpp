// A whole run of kvx on the NWChem formaldehyde pair: the ground state as
// state 1, the cation as state 2, each run in its own directory.
#pragma once

#include <string>

#include "process.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"

namespace kvx_test {

// Copies both frequency files into dir and writes the input group kvx.inp
// naming them, followed by the lines extra_keys.
inline void prepare_formaldehyde_run(const test_support::ScratchDir& dir, const std::string& extra_keys) {
  copy_into(dir, nwchem_file("h2co_s0.out"), "h2co_s0.out");
  copy_into(dir, nwchem_file("h2co_cation.out"), "h2co_cation.out");
  dir.write("kvx.inp", "&kvx\n  ffreq = 'h2co_s0.out', 'h2co_cation.out'\n" + extra_keys + "/\n");
}

// kvx kvx.inp in dir.
inline test_support::ProcessResult run_kvx(const test_support::ScratchDir& dir) {
  return test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
}

}  // namespace kvx_test
