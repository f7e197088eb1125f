// The exchange between the ranks: the broadcast of the run data that every
// rank needs for its share of the product states, the split of each block
// over the ranks, the buffers of a block, and the gathering of a block on
// rank 0 with blocking point-to-point messages (tags 1000, 2000, 3000, 4000
// and 5000 plus the sender's rank), rank by rank in rising order.
#pragma once

#include "corvane/run_data.hpp"

namespace corvane {

// Every rank: rank 0 broadcasts test, maxvib, e00, e00_ic, coeff_abs,
// coeff_emi, npoints, blocks, if_cal_isc, spectra0 and zeroeg; the other
// ranks allocate jpoints, vj, cal_ene, cal_fc2, cal_fc2r (and uj) with rank
// 0's shapes; then rank 0 broadcasts those five tables.
void allocate_mpi_variable(Run& run);
void deallocate_mpi_variable(Run& run);

// The split tables str_num, end_num, cal_num, dstr_num, dend_num
// (0:numprocs-1).
void allocate_nodes(Run& run);
void deallocate_nodes(Run& run);

// The buffers of a block, allocated once for the longest block of the run:
// on rank 0 the gathered block (blocks states; rank 0's own share is its
// start) and tot_rate, on the other ranks the slice of their largest share.
// ierr is 0, or the number of the allocation that could not be made (1 to 4
// the gathered block, 5 to 8 the slice, 9 tot_rate).
void allocate_trans_variable(Run& run, int& ierr);
void deallocate_trans_variable(Run& run);

// Splits the block startblock..endblock over the ranks (str_num, end_num,
// cal_num) and sets each rank's positions in the block (dstr_num, dend_num).
void split_block(Run& run);

// Rank 0's share of the block is already at its start; rank 0 receives every
// other rank's rate and share, rank by rank, into tot_rate and the block
// buffers, and for an emission block adds each rank's rate to emirate as it
// arrives. The other ranks send theirs. Every rank calls it.
void gather_block(Run& run, bool emission, double& emirate);

}  // namespace corvane
