// The exchange between the ranks: the broadcast of the run data that every
// rank needs for its share of the product states, the split of each block
// over the ranks, the buffers of a block, and the passing of the rows of
// each block to the stick files: written in place by the ranks that format
// them, or sent to rank 0 (tags 1000 and 2000 plus the sender's rank), which
// takes them rank by rank in rising order.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "corvane/mpi_job.hpp"
#include "corvane/run_data.hpp"
#include "corvane/stick_files.hpp"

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

// In a run of several ranks on one node the formatting ranks write the rows
// of their pieces into the stick files themselves, at the rows' places: rank
// 0 (files, the type's two files opened and headed) shares them, every other
// rank opens them (in_place). True on every rank when every rank could; else
// (on a file system where a rank could not tell which file it opened, see
// rt::share_file, or when a rank cannot open them) the rows travel to rank 0.
bool write_rows_in_place(const Run& run, const StickFiles* files, StickFilesInPlace& in_place);

// The rows of the blocks of one transition type on their way to the files.
// The rows of a block are made by the formatting ranks: rank 0 alone in a
// run of one rank, else every rank but 0. The block is split over them as
// over all ranks (contiguous pieces in rank order, the longer ones last). A
// formatting rank evaluates the whole block, formats its piece and sends, per
// block, the rate of its own share of the block (the split over all ranks, as
// every rank evaluates it) and, unless it writes its rows in place, the
// finished text of its piece's rows (row_bytes per state: the stick rows,
// then the product-state rows). It does not wait for rank 0 to take them: it
// goes on with the next block in its other buffer and waits, without
// spinning, only before it reuses a buffer. Rank 0 takes the pieces rank by
// rank in rising order.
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
    char* text = nullptr;  // count * row_bytes, none when rows go in place
  };

  // The buffers of a formatting rank hold a whole block; a run of one rank
  // has none (it writes its block's rows itself). With rows_in_place
  // (write_rows_in_place) only the rates travel.
  ShareExchange(const Run& run, std::size_t row_bytes, bool rows_in_place);
  bool formats() const { return formats_; }
  // This formatting rank's piece of the current block (split_block done).
  Piece piece(const Run& run);
  // Formatting ranks but 0: sends the rate nod_rate of this rank's share
  // and the text of the piece.
  void send(const Run& run, const Piece& piece);
  // Rank 0 of a run of several ranks: receives the rate of rank p's share
  // into tot_rate(p) and the text of its piece of the current block (empty
  // when the rows go in place), and sets count to the piece's states.
  std::string_view receive(Run& run, int p, std::int64_t& count);
  // Waits until this rank's pieces have left.
  void finish();

private:
  // Rank p's piece of a block of total states split over the formatting
  // ranks: its offset from the first and its count.
  void bounds(int p, int numprocs, std::int64_t total, std::int64_t& offset, std::int64_t& count) const;

  std::size_t row_bytes_;
  bool rows_in_place_ = false;
  bool formats_ = false;
  int formatters_ = 1;
  int slot_ = 0;
  std::vector<int> vj_;
  std::vector<double> ene_, fc2_, spec_;
  double rate_[2] = {0.0, 0.0};
  std::vector<char> text_[2];
  mpi::Transfers transfers_[2];
};

}  // namespace corvane
