// A stand-in, for tests, for a file system that cannot make unnamed files
// (vfat, NFS, FUSE file systems such as bindfs): while the environment holds
// KVX_TEST_NO_UNNAMED_FILES=1, every open with O_TMPFILE fails with
// EOPNOTSUPP, as on such a file system, and every other open is passed on to
// the C library; while it holds KVX_TEST_NO_RENAME_FLAGS=1, so does every
// renameat2 with flags (the exchange of two names, the rename that replaces
// nothing) with EINVAL, as on NFS or bindfs. Preloaded into a program
// (LD_PRELOAD) it stands between the program and the C library; linked into a
// test, between the test's own code and the C library. The runtime then
// writes its result files under hidden names and renames them into place,
// the way it does on such a file system.
//
// Built without the sanitizers: it is preloaded into the MPI launcher too.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>

namespace {

bool switched_on(const char* key) {
  const char* on = std::getenv(key);
  return on != nullptr && on[0] == '1' && on[1] == '\0';
}

bool refused(int flags) { return (flags & O_TMPFILE) == O_TMPFILE && switched_on("KVX_TEST_NO_UNNAMED_FILES"); }

// The mode argument, which the caller passes only with O_CREAT or O_TMPFILE.
bool takes_mode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

using Open = int (*)(const char*, int, ...);
using OpenAt = int (*)(int, const char*, int, ...);

int pass_on(const char* name, const char* path, int flags, mode_t mode) {
  if (refused(flags)) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const auto next = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, name));
  return next(path, flags, mode);
}

int pass_on_at(const char* name, int dir, const char* path, int flags, mode_t mode) {
  if (refused(flags)) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const auto next = reinterpret_cast<OpenAt>(::dlsym(RTLD_NEXT, name));
  return next(dir, path, flags, mode);
}

}  // namespace

// The variadic mode is read here, where the caller's argument list is.
#define KVX_MODE_OF(flags)              \
  mode_t mode = 0;                      \
  if (takes_mode(flags)) {              \
    va_list arguments;                  \
    va_start(arguments, flags);         \
    mode = va_arg(arguments, mode_t);   \
    va_end(arguments);                  \
  }

extern "C" {

int open(const char* path, int flags, ...) {
  KVX_MODE_OF(flags)
  return pass_on("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  KVX_MODE_OF(flags)
  return pass_on("open64", path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  KVX_MODE_OF(flags)
  return pass_on_at("openat", dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  KVX_MODE_OF(flags)
  return pass_on_at("openat64", dir, path, flags, mode);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
  if (flags != 0 && switched_on("KVX_TEST_NO_RENAME_FLAGS")) {
    errno = EINVAL;
    return -1;
  }
  using Rename = int (*)(int, const char*, int, const char*, unsigned int);
  return reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "renameat2"))(from_dir, from, to_dir, to, flags);
}

}  // extern "C"
