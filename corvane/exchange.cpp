/*
 * Hands the run's data from rank 0 to the other ranks and brings their finished rows back. First
 * rank 0 broadcasts scalars and tables, then each rank reserves arrays for its part of a block.
 * For each block, split_block fixes the shares, a formatting rank takes a piece, fills it and
 * sends it, and rank 0 receives the pieces in rank order. Both sides work out a piece's place from
 * the block bounds alone, so no sizes travel. The broadcasts and write_rows_in_place are
 * collective: every rank must reach them in the same order.
 */
#include "corvane/exchange.hpp"

#include <algorithm>
#include <limits>
#include <new>

#include "corvane/mpi_job.hpp"
#include "math/getmpinodepoints.hpp"

namespace corvane {

namespace {

// A piece goes as two messages, the rate of the sender's share and the
// text.
constexpr int numbers_tag = 1000;
constexpr int text_tag = 2000;

// Allocates a (or a with n columns of rows entries) unless an earlier one
// failed; a failure records its number in ierr.
template <class T>
void reserve(rt::Array<T, 1>& a, std::int64_t n, int number, int& ierr) {
  // The first failure wins: later calls in a chain return here, so ierr keeps the number of the
  // array that failed first.
  if (ierr != 0) return;
  try {
    a.allocate(n);
  } catch (const std::bad_alloc&) {
    ierr = number;
  }
}
template <class T>
void reserve(rt::Array<T, 2>& a, int rows, std::int64_t n, int number, int& ierr) {
  if (ierr != 0) return;
  // rows x n elements must be countable before they can be asked for.
  if (rows > 0 && n > std::numeric_limits<std::int64_t>::max() / rows) {
    ierr = number;
    return;
  }
  try {
    a.allocate(rows, n);
  } catch (const std::bad_alloc&) {
    ierr = number;
  }
}

}  // namespace

// Rank 0 must hold its tables already, and cal_nmode must be known on every rank, since it sizes
// them; only the other ranks allocate here.
void allocate_mpi_variable(Run& run) {
  InputFile& keys = run.keys;
  FcData& fc = run.fc;
  const bool rank0 = run.node.myid == 0;

  mpi::bcast(keys.test);
  // Has to precede the allocation below: the other ranks size their tables with maxvib.
  mpi::bcast(&keys.maxvib, 1);
  mpi::bcast(&run.vib.e00, 1);
  mpi::bcast(&run.vib.e00_ic, 1);
  mpi::bcast(&keys.coeff_abs, 1);
  mpi::bcast(&keys.coeff_emi, 1);
  mpi::bcast(fc.npoints.data(), 3);
  mpi::bcast(&run.node.blocks, 1);
  mpi::bcast(keys.if_cal_isc);
  mpi::bcast(keys.spectra0);
  mpi::bcast(&run.vib.zeroeg, 1);

  const int n = run.cal.cal_nmode;
  // Element counts for three types: jpoints has rows 0 to n, the level tables rows 0 to maxvib for
  // each mode. With n = 10 and maxvib = 5, cj is 33 and cl is 180.
  const std::int64_t cj = 3 * (static_cast<std::int64_t>(n) + 1);
  const std::int64_t cl = 3 * static_cast<std::int64_t>(n) * (keys.maxvib + 1);
  if (!rank0) {
    const rt::Bounds levels{0, keys.maxvib};
    fc.vj.allocate(levels, n, 3);
    fc.jpoints.allocate(rt::Bounds{0, n}, 3);
    fc.cal_fc2.allocate(levels, n, 3);
    fc.cal_fc2r.allocate(levels, n, 3);
    fc.cal_ene.allocate(levels, n, 3);
    fc.uj.allocate(n, 3);
    run.cal.sorder.allocate(n);
  }
  mpi::bcast(fc.jpoints.data(), cj);
  mpi::bcast(fc.vj.data(), cl);
  mpi::bcast(fc.cal_ene.data(), cl);
  mpi::bcast(fc.cal_fc2.data(), cl);
  mpi::bcast(fc.cal_fc2r.data(), cl);
  mpi::bcast(run.cal.sorder.data(), n);
}

void deallocate_mpi_variable(Run& run) {
  run.fc.uj.release();
  run.fc.vj.release();
  run.fc.jpoints.release();
  run.fc.cal_fc2.release();
  run.fc.cal_ene.release();
}

void allocate_nodes(Run& run) {
  NodeInfo& node = run.node;
  const rt::Bounds ranks{0, node.numprocs - 1};
  node.str_num.allocate(ranks);
  node.end_num.allocate(ranks);
  node.cal_num.allocate(ranks);
  node.dstr_num.allocate(ranks);
  node.dend_num.allocate(ranks);
}

void deallocate_nodes(Run& run) {
  NodeInfo& node = run.node;
  node.str_num.deallocate();
  node.end_num.deallocate();
  node.cal_num.deallocate();
  node.dstr_num.deallocate();
  node.dend_num.deallocate();
}

// Rank 0 reserves a whole block, any other rank only its share. ierr is 0 on success, otherwise 1
// to 9 for the array that could not be had.
void allocate_trans_variable(Run& run, int& ierr) {
  ierr = 0;
  TranData& t = run.tran;
  const int n = run.cal.cal_nmode;
  const std::int64_t blocks = run.node.blocks;
  const std::int64_t np = run.node.numprocs;
  if (run.node.myid == 0) {
    reserve(t.tot_tran_vj, n, blocks, 1, ierr);
    reserve(t.tot_tran_ene, blocks, 2, ierr);
    reserve(t.tot_tran_fc2, blocks, 3, ierr);
    reserve(t.tot_tran_spec, blocks, 4, ierr);
    if (ierr == 0) {
      try {
        t.tot_rate.allocate(rt::Bounds{0, np - 1});
      } catch (const std::bad_alloc&) {
        ierr = 9;
      }
    }
  } else {
    // The share rounded up, so that it fits whichever rank gets the longer part: 10 states on 4
    // ranks give 3.
    const std::int64_t share = blocks / np + (blocks % np != 0 ? 1 : 0);
    reserve(t.nod_tran_vj, n, share, 5, ierr);
    reserve(t.nod_tran_ene, share, 6, ierr);
    reserve(t.nod_tran_fc2, share, 7, ierr);
    reserve(t.nod_tran_spec, share, 8, ierr);
  }
}

void deallocate_trans_variable(Run& run) {
  TranData& t = run.tran;
  for (auto* a : {&t.tot_tran_ene, &t.tot_tran_fc2, &t.tot_tran_spec, &t.tot_rate, &t.nod_tran_ene, &t.nod_tran_fc2,
                  &t.nod_tran_spec})
    a->release();
  t.tot_tran_vj.release();
  t.nod_tran_vj.release();
}

void split_block(Run& run) {
  NodeInfo& node = run.node;
  lib::getmpinodepoints<std::int64_t>(node.numprocs, node.str_num, node.end_num, node.cal_num, node.startblock,
                                      node.endblock);
  for (int p = 0; p < node.numprocs; ++p) {
    // Positions within the block, counted from 1: with startblock 101, a share of 4 states from
    // 105 runs from 5 to 8. An empty share ends one before it starts.
    node.dstr_num(p) = node.str_num(p) - node.startblock + 1;
    node.dend_num(p) = node.dstr_num(p) + node.cal_num(p) - 1;
  }
}

namespace {

// The largest count that bounds can give for a full block, used to size the text buffers; rank 0
// formats only when it is alone.
std::int64_t longest_piece(const Run& run) {
  const NodeInfo& node = run.node;
  const std::int64_t formatters = node.numprocs > 1 ? node.numprocs - 1 : 1;
  return node.blocks / formatters + (node.blocks % formatters != 0 ? 1 : 0);
}

void bcast(rt::SharedFile& file) {
  mpi::bcast(file.path);
  mpi::bcast(file.name);
  // Device and inode travel as signed 64-bit numbers and are cast back after the broadcast, which
  // restores their values.
  std::int64_t numbers[3] = {static_cast<std::int64_t>(file.device), static_cast<std::int64_t>(file.inode), file.size};
  mpi::bcast(numbers, 3);
  file.device = static_cast<std::uint64_t>(numbers[0]);
  file.inode = static_cast<std::uint64_t>(numbers[1]);
  file.size = numbers[2];
}

}  // namespace

// files is non-null on the rank that created the files, which therefore opens nothing. The answer
// is agreed among all ranks, because sender and receiver must expect the same messages.
bool write_rows_in_place(const Run& run, const StickFiles* files, StickFilesInPlace& in_place) {
  if (run.node.numprocs == 1 || !mpi::one_node()) return false;
  rt::SharedFile stick, product;
  if (files != nullptr) {
    stick = files->share_stick();
    product = files->share_product();
  }
  bcast(stick);
  bcast(product);
  const bool opened = files != nullptr || in_place.open(stick, product);
  return mpi::all_ranks(opened);
}

ShareExchange::ShareExchange(const Run& run, std::size_t row_bytes, bool rows_in_place)
    : row_bytes_(row_bytes), rows_in_place_(rows_in_place) {
  const NodeInfo& node = run.node;
  formatters_ = node.numprocs > 1 ? node.numprocs - 1 : 1;
  formats_ = node.numprocs == 1 || node.myid > 0;
  // One rank formats its own block as it is evaluated.
  if (node.numprocs == 1) return;
  const auto block = static_cast<std::size_t>(node.blocks);
  if (formats_) {
    // Room for the whole block, not just the piece, because a formatting rank evaluates all of it.
    vj_.resize(block * static_cast<std::size_t>(run.cal.cal_nmode));
    ene_.resize(block);
    fc2_.resize(block);
    spec_.resize(block);
  }
  if (rows_in_place_) return;
  const auto n = static_cast<std::size_t>(longest_piece(run));
  if (formats_) text_[0].resize(n * row_bytes_);
  // The second buffer: a formatting rank's other one, or rank 0's to
  // receive in.
  text_[1].resize(n * row_bytes_);
}

// Splits total states into consecutive pieces, the shorter ones first. 11 states over 3 formatting
// ranks give counts 3, 4, 4 at offsets 0, 3, 7.
void ShareExchange::bounds(int p, int numprocs, std::int64_t total, std::int64_t& offset, std::int64_t& count) const {
  const int f = numprocs > 1 ? p - 1 : 0;
  const std::int64_t base = total / formatters_, rem = total % formatters_;
  const std::int64_t shorter = formatters_ - rem;  // pieces of base states
  count = f < shorter ? base : base + 1;
  offset = f * base + std::max<std::int64_t>(0, f - shorter);
}

ShareExchange::Piece ShareExchange::piece(const Run& run) {
  const NodeInfo& node = run.node;
  // The slot's previous messages must have left before its rate and text buffers are filled again.
  transfers_[slot_].wait();
  Piece piece;
  bounds(node.myid, node.numprocs, node.nblock, piece.offset, piece.count);
  piece.first = node.startblock + piece.offset;
  piece.vj = vj_.data();
  piece.ene = ene_.data();
  piece.fc2 = fc2_.data();
  piece.spec = spec_.data();
  piece.text = rows_in_place_ ? nullptr : text_[slot_].data();
  return piece;
}

void ShareExchange::send(const Run& run, const Piece& piece) {
  const int p = run.node.myid;
  // A copy for the slot, since nod_rate is overwritten by the next block while this message may
  // still be travelling.
  rate_[slot_] = run.tran.nod_rate;
  transfers_[slot_].send(&rate_[slot_], 1, 0, numbers_tag + p);
  if (!rows_in_place_)
    transfers_[slot_].send(piece.text, piece.count * static_cast<std::int64_t>(row_bytes_), 0, text_tag + p);
  // Alternating slots lets the next block be formatted in one buffer while the other is being
  // sent.
  slot_ = 1 - slot_;
}

// Blocks until rank p's piece has come. The returned text lies in the shared receive buffer and is
// valid only until the next call.
std::string_view ShareExchange::receive(Run& run, int p, std::int64_t& count) {
  std::int64_t offset = 0;
  bounds(p, run.node.numprocs, run.node.nblock, offset, count);
  mpi::Transfers& in = transfers_[1];
  in.recv(&run.tran.tot_rate(p), 1, p, numbers_tag + p);
  if (rows_in_place_) {
    // With rows in place the rate is the only message; it is sent after the rows are added, so its
    // arrival marks the piece as done.
    in.wait();
    return {};
  }
  const std::int64_t bytes = count * static_cast<std::int64_t>(row_bytes_);
  in.recv(text_[1].data(), bytes, p, text_tag + p);
  in.wait();
  return std::string_view(text_[1].data(), static_cast<std::size_t>(bytes));
}

// Must run before the object goes, because pending sends still read its buffers.
void ShareExchange::finish() {
  transfers_[0].wait();
  transfers_[1].wait();
}

}  // namespace corvane
