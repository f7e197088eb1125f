// The exchange between the ranks: the broadcast of the run data that every
// rank needs for its share of the product states, the split of each block
// over the ranks, the buffers of a block, and the passing of the rows of
// each block and of the sums of the spectrum to rank 0 (tags 1000, 2000 and
// 3000 plus the sender's rank), which takes them rank by rank in rising
// order.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "corvane/mpi_job.hpp"
#include "corvane/run_data.hpp"

namespace corvane {

// Every rank: rank 0 broadcasts test, maxvib, e00, e00_ic, coeff_abs,
// coeff_emi, npoints, blocks, if_cal_isc, spectra0 and zeroeg; the other
// ranks allocate jpoints, vj, cal_ene, cal_fc2, cal_fc2r (and uj) and the
// selected modes' numbers sorder with rank 0's shapes; then rank 0
// broadcasts those six tables.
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

// The rows of the blocks of one transition type on their way to rank 0, and
// the broadening shared out. The rows of a block are made by the formatting
// ranks: rank 0 alone in a run of one rank, else every rank but 0, so that
// rank 0 only writes. The block is split over them as over all ranks
// (contiguous pieces in rank order, the longer ones last). A formatting rank
// evaluates the whole block, formats its piece and sends, per block, the
// rate of its own share of the block (the split over all ranks, as every
// rank evaluates it) and the finished text of its piece's rows (row_bytes
// per state: the stick rows, then the product-state rows). It does not wait
// for rank 0 to take them: it goes on with the next block in its other
// buffer and waits, without spinning, only before it reuses a buffer. Rank 0
// takes the pieces rank by rank in rising order. When all ranks run on one
// node and the pieces are long (256 KiB of text and more), the buffers are
// memory that rank 0 reads in place (the rate's message says that a piece is
// ready, an empty message back that its buffer is free); otherwise the text
// travels as a message. In a run of several ranks
// the grid of the spectrum is split over the formatting ranks in the same
// way: each adds every line of the block, in order, to its own grid points,
// and sends their sums to rank 0 when the type is done.
class ShareExchange {
public:
  // The current block, evaluated by this formatting rank, and its piece.
  struct Piece {
    std::int64_t first = 1;  // product-state number of the piece's first state
    std::int64_t count = 0;
    std::int64_t offset = 0;  // of the piece in the block
    int* vj = nullptr;        // the whole block
    double* ene = nullptr;
    double* fc2 = nullptr;
    double* spec = nullptr;
    char* text = nullptr;  // count * row_bytes
  };

  // The buffers of a formatting rank hold a whole block; in a run of one
  // rank the program may point the piece at its own block instead.
  ShareExchange(const Run& run, std::size_t row_bytes);
  bool formats() const { return formats_; }
  // This formatting rank's piece of the current block (split_block done).
  Piece piece(const Run& run);
  // Formatting ranks but 0: sends the text of the piece, with the rate
  // nod_rate of this rank's share.
  void send(const Run& run, const Piece& piece);
  // Rank 0 of a run of several ranks: receives rank p's piece of the
  // current block and the rate of its share into tot_rate(p). Returns the
  // text and sets count to the piece's states. The text stays valid until
  // release(p).
  std::string_view receive(Run& run, int p, std::int64_t& count);
  void release(int p);
  // Waits until this rank's pieces have left.
  void finish();

  // Grid points first..last (1-based; first > last for none) of the n
  // points of the spectrum that rank p sums in a run of several ranks.
  void grid_slice(const Run& run, int p, int n, int& first, int& last) const;
  // The sums of the slice: sent by the formatting ranks, received on rank 0
  // into fw(first..) of the spectrum.
  void send_slice(const Run& run, std::span<const double> values);
  void receive_slice(int p, double* values, std::int64_t count);

private:
  // Rank p's piece of total items (states of a block, points of a grid)
  // split over the formatting ranks: its offset from the first and its
  // count.
  void bounds(int p, int numprocs, std::int64_t total, std::int64_t& offset, std::int64_t& count) const;

  std::size_t row_bytes_;
  bool formats_ = false;
  int formatters_ = 1;
  std::int64_t longest_ = 0;  // the longest piece
  int slot_ = 0;
  std::vector<int> vj_;
  std::vector<double> ene_, fc2_, spec_;
  double rate_[2] = {0.0, 0.0};
  char done_[2] = {0, 0};
  std::vector<char> text_[2];
  mpi::Transfers transfers_[2];
  // The buffers in memory that rank 0 reads, and rank 0's bookkeeping: the
  // buffer each rank fills next, and the messages that free them.
  mpi::SharedMemory memory_;
  bool in_place_ = false;
  std::vector<int> next_slot_;
  mpi::Transfers released_;
};

}  // namespace corvane
