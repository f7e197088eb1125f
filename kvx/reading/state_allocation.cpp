#include "kvx/reading/state_allocation.hpp"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace file_class {

namespace {

// Calls visit(array, extents...) for each array that kvx_allocate creates, in
// the order of creation. The ONIOM index arrays are visited only when
// with_oniom is true.
//
// Of the (m, m) arrays of a state only those that the run fills from the
// start are created here: fc and fcm (the Hessians, released once the modes
// are formed where nothing after them reads them, release_hessians), cm
// (the modes) and s (the Duschinsky matrix). The others are formed where a
// step needs them, or never: cmr2, s_o and s_c by the internal-coordinate
// analysis, trans_symm by the symmetry step where the symmetry-blocked modes
// need it (get_enforce_symm); fc0, fcm0, fc1, fcm1, cm0, cm1, c0 and c are
// read by no step that writes a result (the frequencies of the Hessian as
// read and of the projected one are kept, freq0 and freq1, and the
// Cartesian modes are formed where the mode animations are written), so a
// record holds none of them.
template <class Visit>
void visit_state_arrays(states& t, bool with_oniom, Visit&& visit) {
  const int n = std::max(0, t.natom);
  const int m = std::max(0, t.n3);
  const int mr = int_coord_capacity;
  const int ms = max_species;

  visit(t.nat, n);
  visit(t.mass, n);
  visit(t.massau, n);
  visit(t.mass0, n);
  visit(t.sqtmass, m);

  visit(t.x, 3, n);
  visit(t.x0, 3, n);
  visit(t.x_nac, 3, n);
  visit(t.x_dip, 3, n);

  for (auto* a : {&t.fc, &t.fcm, &t.cm}) visit(*a, m, m);

  visit(t.freq, m);
  visit(t.freq0, m);
  visit(t.freq1, m);
  visit(t.zptlen, m);
  visit(t.symbol, n);
  visit(t.sym_num, n);
  visit(t.order, m, 2);

  visit(t.s, m, m);
  for (auto* a : {&t.d, &t.d_c, &t.d_sign_cart, &t.d0, &t.d0_c, &t.hr, &t.hr_c, &t.lam, &t.lam_c}) visit(*a, m);

  visit(t.irrep, m);
  visit(t.ir_idx, m, ms);

  visit(t.bond_num, n);
  visit(t.bond, n, n);

  visit(t.z, mr);
  visit(t.zd, mr);
  visit(t.scales, mr);
  visit(t.iztype, mr);
  visit(t.intdef, 4, mr);
  visit(t.linbon, 3, mr);

  visit(t.id3, 3, 3, n);
  visit(t.id9, 5, 3, n, 3, n);

  visit(t.nacme_x, 3, n);
  visit(t.tdipd_x, 3, 3, n);
  visit(t.tdipd_xq, 3, 3, n);
  visit(t.tdipd_q, 3, m);
  visit(t.tdipd_x0, 3, 3, n);
  visit(t.tdipd_x1, 3, 3, n);
  visit(t.tdipd, 3, m);
  visit(t.nacme_x0, 3, n);
  visit(t.nacme_x1, 3, n);
  visit(t.nacme_xq, 3, n);
  visit(t.nacme_xq0, 3, n);
  visit(t.nacme_xq_n3, m);
  visit(t.nacme_xq_n30, m);
  visit(t.nacme_q, m);
  visit(t.nacme_q0, m);
  visit(t.tranele, 3, n);
  visit(t.tranele0, 3, n);

  if (with_oniom) {
    visit(t.iqm, n);
    visit(t.iqm3, m);
  }
}

// The B matrix has its own store: the shape of a dense one, the memory of
// its non-zero elements.
void visit_b(states& t, bool allocate) {
  if (allocate)
    t.br.allocate(std::max(0, t.n3), int_coord_capacity);
  else
    t.br.release();
}

// An array of a x b elements of element_size bytes must be addressable; a
// size that overflows is a run-time error, before anything is created.
void require_addressable(long long a, long long b, long long element_size) {
  long long elements = 0, bytes = 0;
  if (__builtin_mul_overflow(a, b, &elements) || __builtin_mul_overflow(elements, element_size, &bytes))
    rt::runtime_error("the arrays of a state are too large to be addressed (" + std::to_string(a) + " x " +
                      std::to_string(b) + " elements)");
}

// The largest arrays of kvx_allocate: the (m, m) matrices and id9.
void require_addressable_state(const states& t) {
  const long long n = std::max(0, t.natom);
  const long long m = std::max(0, t.n3);
  require_addressable(m, m, sizeof(double));
  require_addressable(45 * n, n, sizeof(int));
}

// Running out of memory for a molecule this size is a failed run (exit 1)
// with a message saying so, not a fault of the program.
template <class F>
void creating(const char* what, const states& t, F&& create) {
  try {
    create();
  } catch (const std::bad_alloc&) {
    rt::write_line(rt::stderr_unit, std::string("Error: out of memory while creating the ") + what +
                                        " of a state with natom = " + std::to_string(t.natom) +
                                        " and n3 = " + std::to_string(t.n3));
    rt::error_exit(rt::exit_data_error);
  }
}

}  // namespace

void kvx_allocate(states& this_) {
  require_addressable_state(this_);
  creating("arrays", this_, [&] {
    visit_state_arrays(this_, this_.ifoniom, [](auto& array, auto... extents) { array.allocate(extents...); });
    visit_b(this_, true);
  });
  // Numbers start at zero (z, scales, br, iztype and intdef must); text
  // fields hold zero bytes until they are read, except the species labels,
  // which read "A" until the symmetry-blocked modes name them.
  this_.symbol.fill(kvx::zero_text(symbol_len));
  this_.sym_num.fill(kvx::zero_text(sym_num_len));
  this_.irrep.fill(rt::fit("A", irrep_len));
}

void int_allocate(states& this_) {
  const long long m = std::max(0, this_.n3);
  const long long nr = std::max(0, this_.nr);
  require_addressable(m, m, sizeof(double));
  // The G step's work arrays run over the coordinates.
  require_addressable(m, nr, sizeof(double));
  creating("internal-coordinate arrays", this_, [&] {
    this_.bm.allocate(m, m);
    this_.ga_factor.allocate(m, m);
    this_.b.allocate(m, m);
  });
}

void int_deallocate(states& this_) {
  for (auto* a : {&this_.bm, &this_.ga_factor, &this_.b}) a->release();
}

namespace {

// a made length n (or n x columns for br and intdef), a's elements so far
// first and zeros after them.
template <class T>
void lengthen(rt::Array<T, 1>& a, long long n) {
  rt::Array<T, 1> longer(a.name(), n);
  std::copy(a.begin(), a.end(), longer.begin());
  a = std::move(longer);
}
template <class T>
void lengthen(rt::Array<T, 2>& a, long long rows, long long columns) {
  rt::Array<T, 2> longer(a.name(), rows, columns);
  std::copy(a.begin(), a.end(), longer.begin());
  a = std::move(longer);
}

}  // namespace

void hold_int_coords(states& this_, int rows) {
  const long long have = this_.z.size();
  if (rows <= have) return;
  const long long n = std::max<long long>(rows, 2 * have);
  require_addressable(4, n, sizeof(int));
  creating("internal-coordinate rows", this_, [&] {
    lengthen(this_.z, n);
    lengthen(this_.zd, n);
    lengthen(this_.scales, n);
    this_.br.lengthen(n);
    lengthen(this_.iztype, n);
    lengthen(this_.intdef, 4, n);
  });
}

void release_hessians(states& this_) {
  for (auto* a : {&this_.fc, &this_.fcm}) a->release();
}

void release_cartesian_work(states& this_) {
  for (auto* a : {&this_.fc, &this_.fc0, &this_.fc1, &this_.fcm, &this_.fcm0, &this_.fcm1, &this_.c, &this_.c0,
                  &this_.cm0, &this_.cm1, &this_.trans_symm})
    a->release();
}

void dush_deallocate(states& this_) {
  visit_state_arrays(this_, true, [](auto& array, auto...) { array.release(); });
  visit_b(this_, false);
  // And those that steps form: the same (m, m) arrays of the record.
  for (auto* a : {&this_.fc0, &this_.fc1, &this_.fcm0, &this_.fcm1, &this_.c, &this_.c0, &this_.cm0, &this_.cm1,
                  &this_.cmr2, &this_.s_o, &this_.s_c, &this_.trans_symm})
    a->release();
}

}  // namespace file_class
