// A stand-in, for tests, for a SIGKILL that comes at a chosen moment of a
// run's commit. While the environment holds
//
//   KVX_TEST_KILL_AT="<call> <n>"
//
// the process kills itself with SIGKILL just before its n-th call of
// <call>: "linkat" (a name given to a result file: in a commit over an
// earlier family, its record's name, then a member's hidden name),
// "renameat2" (a member moved: exchanged with its earlier file), "unlink"
// (an earlier file removed from under its hidden name once the family is in
// place) or "pwrite" (a line written into a record, the first as the record
// is made). Every call is
// passed on to the C library otherwise; preloaded (LD_PRELOAD) into a
// program it stands between the program and the C library. While the
// environment holds
//
//   KVX_TEST_FAIL_FROM="<call> <n> <error number>"
//
// the n-th call of <call> and every one after it fail with that error
// number (5: an I/O error) instead of reaching the C library.
//
// Built without the sanitizers, as the other stand-ins.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

int linkat_calls = 0, renameat2_calls = 0, unlink_calls = 0, pwrite_calls = 0;

// Kills the process at the n-th call of the one named, calls counting
// that call's calls so far.
void kill_at(const char* call, int& calls) {
  ++calls;
  const char* plan = std::getenv("KVX_TEST_KILL_AT");
  if (plan == nullptr) return;
  std::istringstream in(plan);
  std::string which;
  int n = 0;
  if (in >> which >> n && which == call && calls == n) ::kill(::getpid(), SIGKILL);
}

// Whether the call, whose calls so far count calls, is to fail; errno is
// then set.
bool failing(const char* call, int calls) {
  const char* plan = std::getenv("KVX_TEST_FAIL_FROM");
  if (plan == nullptr) return false;
  std::istringstream in(plan);
  std::string which;
  int n = 0, error = 0;
  if (!(in >> which >> n >> error) || which != call || calls < n) return false;
  errno = error;
  return true;
}

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  kill_at("linkat", linkat_calls);
  if (failing("linkat", linkat_calls)) return -1;
  return next<int (*)(int, const char*, int, const char*, int)>("linkat")(from_dir, from, to_dir, to, flags);
}

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
  kill_at("renameat2", renameat2_calls);
  if (failing("renameat2", renameat2_calls)) return -1;
  return next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2")(from_dir, from, to_dir, to,
                                                                                      flags);
}

// pwrite and pwrite64 are one call (a record's lines are written with it,
// the first of them as the record is made), counted as "pwrite".
extern "C" ssize_t pwrite(int fd, const void* data, size_t n, off_t offset) {
  kill_at("pwrite", pwrite_calls);
  if (failing("pwrite", pwrite_calls)) return -1;
  return next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, data, n, offset);
}

extern "C" ssize_t pwrite64(int fd, const void* data, size_t n, off_t offset) {
  kill_at("pwrite", pwrite_calls);
  if (failing("pwrite", pwrite_calls)) return -1;
  return next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64")(fd, data, n, offset);
}

extern "C" int unlink(const char* path) {
  kill_at("unlink", unlink_calls);
  if (failing("unlink", unlink_calls)) return -1;
  return next<int (*)(const char*)>("unlink")(path);
}
