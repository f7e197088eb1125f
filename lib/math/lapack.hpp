// The one binding to LAPACK and BLAS. Every call into them goes through the
// wrappers below, which pass the Fortran symbols their arguments by address
// and add the hidden lengths of the text arguments (size_t, as gfortran
// passes them). Integers are 32-bit (the LP64 interface).
//
// The suite's symmetric eigensolver is its own (ddiag.hpp); dsyev and dsyevd
// are bound here as the yardstick that tests and the benchmark hold it to.
#pragma once

#include <complex>
#include <cstddef>

extern "C" {
// Symmetric indefinite factorisation and inverse.
void dsytrf_(const char* uplo, const int* n, double* a, const int* lda, int* ipiv, double* work,
             const int* lwork, int* info, std::size_t uplo_len);
// Needs the factor and pivots as dsytrf_ left them, with the same uplo. Only that triangle of a
// receives the inverse, so a caller that wants the full matrix mirrors it.
void dsytri_(const char* uplo, const int* n, double* a, const int* lda, const int* ipiv,
             double* work, int* info, std::size_t uplo_len);
// LU factorisation.
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
// Symmetric eigensolvers.
void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w,
            double* work, const int* lwork, int* info, std::size_t jobz_len, std::size_t uplo_len);
// Takes an integer workspace besides the real one; a length of -1 for either asks for the
// workspace sizes and solves nothing.
void dsyevd_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda,
             double* w, double* work, const int* lwork, int* iwork, const int* liwork, int* info,
             std::size_t jobz_len, std::size_t uplo_len);
// BLAS.
double ddot_(const int* n, const double* x, const int* incx, const double* y, const int* incy);
void dscal_(const int* n, const double* alpha, double* x, const int* incx);
void dcopy_(const int* n, const double* x, const int* incx, double* y, const int* incy);
void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k,
            const double* alpha, const double* a, const int* lda, const double* b, const int* ldb,
            const double* beta, double* c, const int* ldc, std::size_t transa_len,
            std::size_t transb_len);
// The general complex eigenproblem, step by step.
void zgebal_(const char* job, const int* n, std::complex<double>* a, const int* lda, int* ilo,
             int* ihi, double* scale, int* info, std::size_t job_len);
// Works within ilo..ihi as zgebal_ returned them. The reflectors stay below the subdiagonal of a
// and in tau, and zunghr_ needs both unchanged.
void zgehrd_(const int* n, const int* ilo, const int* ihi, std::complex<double>* a, const int* lda,
             std::complex<double>* tau, std::complex<double>* work, const int* lwork, int* info);
// Overwrites a with the unitary matrix, so the Hessenberg matrix must be copied out first if
// zhseqr_ is still to work on it.
void zunghr_(const int* n, const int* ilo, const int* ihi, std::complex<double>* a, const int* lda,
             const std::complex<double>* tau, std::complex<double>* work, const int* lwork,
             int* info);
// With job 'S', h becomes the triangular factor that ztrevc_ reads. With compz 'V', z must hold
// the zunghr_ matrix on entry and is multiplied by the Schur vectors.
void zhseqr_(const char* job, const char* compz, const int* n, const int* ilo, const int* ihi,
             std::complex<double>* h, const int* ldh, std::complex<double>* w,
             std::complex<double>* z, const int* ldz, std::complex<double>* work,
             const int* lwork, int* info, std::size_t job_len, std::size_t compz_len);
// With howmny 'B', vl and vr must hold the Schur vectors on entry and come back as eigenvectors of
// the matrix before its reduction. mm is the number of columns available, m the number used.
void ztrevc_(const char* side, const char* howmny, const int* select, const int* n,
             std::complex<double>* t, const int* ldt, std::complex<double>* vl, const int* ldvl,
             std::complex<double>* vr, const int* ldvr, const int* mm, int* m,
             std::complex<double>* work, double* rwork, int* info, std::size_t side_len,
             std::size_t howmny_len);
// Undoes the balancing on the rows of v, so ilo, ihi and scale must be those zgebal_ returned. The
// scaling changes column lengths, so any normalising belongs after it.
void zgebak_(const char* job, const char* side, const int* n, const int* ilo, const int* ihi,
             const double* scale, const int* m, std::complex<double>* v, const int* ldv, int* info,
             std::size_t job_len, std::size_t side_len);
}

namespace lapack {

using complex = std::complex<double>;

// The by-value parameters are local copies whose addresses last for the call, while info refers to
// the caller's variable. A positive info means an exactly singular block, and dsytri cannot invert
// such a factor.
inline void dsytrf(char uplo, int n, double* a, int lda, int* ipiv, double* work, int lwork,
                   int& info) {
  dsytrf_(&uplo, &n, a, &lda, ipiv, work, &lwork, &info, 1);
}
inline void dsytri(char uplo, int n, double* a, int lda, const int* ipiv, double* work, int& info) {
  dsytri_(&uplo, &n, a, &lda, ipiv, work, &info, 1);
}
// ipiv needs min(m, n) entries. A positive info marks an exactly zero pivot: the factors are
// complete, but U is singular.
inline void dgetrf(int m, int n, double* a, int lda, int* ipiv, int& info) {
  dgetrf_(&m, &n, a, &lda, ipiv, &info);
}
// a is overwritten in either mode: by the eigenvectors for jobz 'V', otherwise its uplo triangle
// is destroyed. A caller that needs the matrix again keeps a copy.
inline void dsyev(char jobz, char uplo, int n, double* a, int lda, double* w, double* work,
                  int lwork, int& info) {
  dsyev_(&jobz, &uplo, &n, a, &lda, w, work, &lwork, &info, 1, 1);
}
inline void dsyevd(char jobz, char uplo, int n, double* a, int lda, double* w, double* work,
                   int lwork, int* iwork, int liwork, int& info) {
  dsyevd_(&jobz, &uplo, &n, a, &lda, w, work, &lwork, iwork, &liwork, &info, 1, 1);
}
// An increment equal to the leading dimension walks along a row of a column-major matrix: with n =
// 3 and incx = 4 the elements are x[0], x[4] and x[8].
inline double ddot(int n, const double* x, int incx, const double* y, int incy) {
  return ddot_(&n, x, &incx, y, &incy);
}
inline void dscal(int n, double alpha, double* x, int incx) { dscal_(&n, &alpha, x, &incx); }
inline void dcopy(int n, const double* x, int incx, double* y, int incy) {
  dcopy_(&n, x, &incx, y, &incy);
}
// c is m x n and k is the inner dimension, counted after any transposition. With beta = 0 the old
// contents of c are not read; c must not overlap a or b.
inline void dgemm(char transa, char transb, int m, int n, int k, double alpha, const double* a,
                  int lda, const double* b, int ldb, double beta, double* c, int ldc) {
  dgemm_(&transa, &transb, &m, &n, &k, &alpha, a, &lda, b, &ldb, &beta, c, &ldc, 1, 1);
}
// ilo and ihi are results here and plain inputs in the later steps; they count from 1, as in
// Fortran.
inline void zgebal(char job, int n, complex* a, int lda, int& ilo, int& ihi, double* scale,
                   int& info) {
  zgebal_(&job, &n, a, &lda, &ilo, &ihi, scale, &info, 1);
}
inline void zgehrd(int n, int ilo, int ihi, complex* a, int lda, complex* tau, complex* work,
                   int lwork, int& info) {
  zgehrd_(&n, &ilo, &ihi, a, &lda, tau, work, &lwork, &info);
}
inline void zunghr(int n, int ilo, int ihi, complex* a, int lda, const complex* tau, complex* work,
                   int lwork, int& info) {
  zunghr_(&n, &ilo, &ihi, a, &lda, tau, work, &lwork, &info);
}
// A positive info means that some eigenvalues did not converge, so h and z are then no finished
// Schur form for ztrevc.
inline void zhseqr(char job, char compz, int n, int ilo, int ihi, complex* h, int ldh, complex* w,
                   complex* z, int ldz, complex* work, int lwork, int& info) {
  zhseqr_(&job, &compz, &n, &ilo, &ihi, h, &ldh, w, z, &ldz, work, &lwork, &info, 1, 1);
}
// select: Fortran default logicals (4 bytes, nonzero = true).
inline void ztrevc(char side, char howmny, const int* select, int n, complex* t, int ldt,
                   complex* vl, int ldvl, complex* vr, int ldvr, int mm, int& m, complex* work,
                   double* rwork, int& info) {
  // select goes through as a pointer because it is an array; it is consulted only for howmny 'S'.
  ztrevc_(&side, &howmny, select, &n, t, &ldt, vl, &ldvl, vr, &ldvr, &mm, &m, work, rwork, &info,
          1, 1);
}
// m is the number of columns in v, which is the count ztrevc returned, and not the order n.
inline void zgebak(char job, char side, int n, int ilo, int ihi, const double* scale, int m,
                   complex* v, int ldv, int& info) {
  zgebak_(&job, &side, &n, &ilo, &ihi, scale, &m, v, &ldv, &info, 1, 1);
}

}  // namespace lapack
