#include "rt/temporaries.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

namespace rt {

namespace {

constexpr int termination_signals[] = {SIGTERM, SIGINT, SIGHUP};

// The table: slots of name pointers in chunks that are never released, so
// that the handler can walk it at any moment. A name is a copy of its own,
// made and freed outside the handler; a slot is empty when it holds null.
// The slots are lock-free atomics, which a handler may read.
constexpr std::size_t slots_per_chunk = 256;

struct Chunk {
  std::atomic<char*> name[slots_per_chunk] = {};
  std::atomic<Chunk*> next{nullptr};
};

Chunk first_chunk;

// Where the next entry goes: a slot given back by a forgotten one, else the
// next slot never used (the handler never looks at these).
std::vector<std::atomic<char*>*> free_slots;
Chunk* last_chunk = &first_chunk;
std::size_t slots_used = 0;

// The thread that keeps the table: the one that installed the handler.
std::atomic<pid_t> keeper{0};

pid_t this_thread_id() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

sigset_t termination_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : termination_signals) sigaddset(&set, sig);
  return set;
}

extern "C" void unlink_temporaries(int sig) {
  const int saved_errno = errno;
  // A signal sent to the process goes to a thread that does not hold it: a
  // numerical library's worker while the keeper holds it back. The keeper
  // takes it over, once it no longer holds it, so that nothing is removed
  // midway through a change of the table or the renames of a family.
  const pid_t keeper_id = keeper.load();
  if (keeper_id != 0 && this_thread_id() != keeper_id) {
    ::syscall(SYS_tgkill, ::getpid(), keeper_id, sig);
    errno = saved_errno;
    return;
  }
  for (Chunk* c = &first_chunk; c != nullptr; c = c->next.load())
    for (std::atomic<char*>& slot : c->name)
      if (const char* name = slot.load(); name != nullptr) ::unlink(name);
  // The signal is held while its handler runs: raised again under the
  // default action, it ends the process as soon as the handler returns.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(sig, &default_action, nullptr);
  ::raise(sig);
  errno = saved_errno;
}

// The monotonic time of the last SIGCONT in nanoseconds (-1: none), and the
// wait after it (0: SIGCONT not noted).
std::atomic<std::int64_t> last_continue_ns{-1};
static_assert(std::atomic<std::int64_t>::is_always_lock_free, "the SIGCONT handler stores the time");
std::int64_t continue_wait_ns = 0;

std::int64_t monotonic_ns() {
  timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

extern "C" void note_continue(int) {
  const int saved_errno = errno;
  last_continue_ns.store(monotonic_ns());
  errno = saved_errno;
}

}  // namespace

void wait_before_commit_after_continue(std::chrono::milliseconds wait) {
  continue_wait_ns = std::chrono::nanoseconds(wait).count();
  struct sigaction action {};
  action.sa_handler = note_continue;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGCONT, &action, nullptr);
}

void wait_out_continue_signal() {
  if (continue_wait_ns == 0) return;
  // A SIGCONT during the sleep ends it early; the loop then waits again
  // from that one.
  for (;;) {
    const std::int64_t last = last_continue_ns.load();
    if (last < 0) return;
    const std::int64_t left = last + continue_wait_ns - monotonic_ns();
    if (left <= 0) return;
    const timespec pause{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
    ::nanosleep(&pause, nullptr);
  }
}

void remove_temporaries_on_termination() {
  keeper.store(this_thread_id());
  for (int sig : termination_signals) {
    struct sigaction before {};
    if (::sigaction(sig, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = unlink_temporaries;
    // No second termination signal interrupts the removal.
    action.sa_mask = termination_set();
    ::sigaction(sig, &action, nullptr);
  }
}

TemporaryEntry enter_temporary(const std::string& path) {
  char* name = ::strdup(path.c_str());
  if (name == nullptr) throw std::bad_alloc();
  std::atomic<char*>* slot = nullptr;
  if (!free_slots.empty()) {
    slot = free_slots.back();
    free_slots.pop_back();
  } else {
    if (slots_used == slots_per_chunk) {
      Chunk* next = new Chunk;
      last_chunk->next.store(next);
      last_chunk = next;
      slots_used = 0;
    }
    slot = &last_chunk->name[slots_used++];
  }
  slot->store(name);
  return TemporaryEntry(slot);
}

void forget_temporary(TemporaryEntry& entry) {
  if (!entry) return;
  auto* slot = static_cast<std::atomic<char*>*>(entry.slot);
  std::free(slot->exchange(nullptr));
  entry.slot = nullptr;
  // Forgetting is called from destructors too: a slot that cannot be
  // listed as free stays empty and unused.
  try {
    free_slots.push_back(slot);
  } catch (const std::bad_alloc&) {
  }
}

TerminationSignalsHeld::TerminationSignalsHeld() {
  const sigset_t set = termination_set();
  ::pthread_sigmask(SIG_BLOCK, &set, &before_);
}

TerminationSignalsHeld::~TerminationSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace rt
