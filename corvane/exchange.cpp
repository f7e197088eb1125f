#include "corvane/exchange.hpp"

#include <limits>
#include <new>

#include "corvane/mpi_job.hpp"
#include "math/getmpinodepoints.hpp"

namespace corvane {

namespace {

constexpr int rate_tag = 1000;
constexpr int vj_tag = 2000;
constexpr int ene_tag = 3000;
constexpr int fc2_tag = 4000;
constexpr int spec_tag = 5000;

// Allocates a (or a with n columns of rows entries) unless an earlier one
// failed; a failure records its number in ierr.
template <class T>
void reserve(rt::Array<T, 1>& a, std::int64_t n, int number, int& ierr) {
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

void allocate_mpi_variable(Run& run) {
  InputFile& keys = run.keys;
  FcData& fc = run.fc;
  const bool rank0 = run.node.myid == 0;

  mpi::bcast(keys.test);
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
  }
  mpi::bcast(fc.jpoints.data(), cj);
  mpi::bcast(fc.vj.data(), cl);
  mpi::bcast(fc.cal_ene.data(), cl);
  mpi::bcast(fc.cal_fc2.data(), cl);
  mpi::bcast(fc.cal_fc2r.data(), cl);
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
    node.dstr_num(p) = node.str_num(p) - node.startblock + 1;
    node.dend_num(p) = node.dstr_num(p) + node.cal_num(p) - 1;
  }
}

void gather_block(Run& run, bool emission, double& emirate) {
  NodeInfo& node = run.node;
  TranData& t = run.tran;
  const std::int64_t n = run.cal.cal_nmode;
  if (node.myid != 0) {
    const std::int64_t count = node.cal_num(node.myid);
    const int p = node.myid;
    mpi::send(&t.nod_rate, 1, rate_tag + p);
    mpi::send(t.nod_tran_vj.data(), n * count, vj_tag + p);
    mpi::send(t.nod_tran_ene.data(), count, ene_tag + p);
    mpi::send(t.nod_tran_fc2.data(), count, fc2_tag + p);
    mpi::send(t.nod_tran_spec.data(), count, spec_tag + p);
    return;
  }
  t.tot_rate(0) = t.nod_rate;
  if (emission) emirate += t.tot_rate(0);
  for (int p = 1; p < node.numprocs; ++p) {
    const std::int64_t count = node.cal_num(p);
    // Each rank's share lands at its own place in the block; an empty share
    // (its place just after the block) receives nothing.
    const std::int64_t at = node.dstr_num(p) - 1;
    mpi::recv(&t.tot_rate(p), 1, p, rate_tag + p);
    mpi::recv(t.tot_tran_vj.data() + at * n, n * count, p, vj_tag + p);
    mpi::recv(t.tot_tran_ene.data() + at, count, p, ene_tag + p);
    mpi::recv(t.tot_tran_fc2.data() + at, count, p, fc2_tag + p);
    mpi::recv(t.tot_tran_spec.data() + at, count, p, spec_tag + p);
    if (emission) emirate += t.tot_rate(p);
  }
}

}  // namespace corvane
