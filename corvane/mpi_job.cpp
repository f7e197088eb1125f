#include "corvane/mpi_job.hpp"

#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <limits>
#include <vector>

namespace corvane {

namespace mpi {

namespace {

// Waits for the n requests without spinning: tests back to back for a short
// while (the data may be on its way, and small blocks follow each other
// closely), then sleeps of growing length between tests.
void wait_quietly(int n, MPI_Request* requests) {
  int done = 0;
  MPI_Testall(n, requests, &done, MPI_STATUSES_IGNORE);
  if (done) return;
  using Clock = std::chrono::steady_clock;
  constexpr auto busy = std::chrono::microseconds(50);
  constexpr long first_pause_ns = 20'000, longest_pause_ns = 250'000;
  const Clock::time_point start = Clock::now();
  long pause = first_pause_ns;
  while (!done) {
    if (Clock::now() - start > busy) {
      const timespec t{0, pause};
      nanosleep(&t, nullptr);
      pause = std::min(2 * pause, longest_pause_ns);
    }
    MPI_Testall(n, requests, &done, MPI_STATUSES_IGNORE);
  }
}

void wait_quietly(MPI_Request& request) { wait_quietly(1, &request); }

}  // namespace

}  // namespace mpi

MpiJob::MpiJob(int& argc, char**& argv) {
  MPI_Init(&argc, &argv);
  MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
  MPI_Comm_size(MPI_COMM_WORLD, &size_);
}

int MpiJob::finish(int status, bool all_ranks_stop) {
  if (!all_ranks_stop) {
    std::fflush(stdout);
    std::fflush(stderr);
    MPI_Abort(MPI_COMM_WORLD, status);
  }
  // The ranks that finished early wait here, not in MPI_Finalize, whose
  // waiting may keep a core busy.
  mpi::barrier();
  MPI_Finalize();
  return status;
}

namespace mpi {

namespace {

template <class T>
void bcast_chunks(T* data, std::int64_t count, MPI_Datatype type) {
  for (std::int64_t done = 0; done < count;) {
    const std::int64_t n = std::min(max_chunk, count - done);
    MPI_Request request;
    MPI_Ibcast(data + done, static_cast<int>(n), type, 0, MPI_COMM_WORLD, &request);
    wait_quietly(request);
    done += n;
  }
}

// Every piece of a message goes under the message's tag; MPI keeps messages
// of one source and tag in order. An empty message is still sent, so that
// the receiver's count of messages never depends on the data.
template <class T>
void start_sends(std::vector<MPI_Request>& requests, const T* data, std::int64_t count, MPI_Datatype type, int dest,
                 int tag) {
  std::int64_t done = 0;
  do {
    const std::int64_t n = std::min(max_chunk, count - done);
    requests.emplace_back();
    MPI_Isend(data + done, static_cast<int>(n), type, dest, tag, MPI_COMM_WORLD, &requests.back());
    done += n;
  } while (done < count);
}

template <class T>
void start_recvs(std::vector<MPI_Request>& requests, T* data, std::int64_t count, MPI_Datatype type, int source,
                 int tag) {
  std::int64_t done = 0;
  do {
    const std::int64_t n = std::min(max_chunk, count - done);
    requests.emplace_back();
    MPI_Irecv(data + done, static_cast<int>(n), type, source, tag, MPI_COMM_WORLD, &requests.back());
    done += n;
  } while (done < count);
}

template <class T>
void send_chunks(const T* data, std::int64_t count, MPI_Datatype type, int tag) {
  std::vector<MPI_Request> requests;
  start_sends(requests, data, count, type, 0, tag);
  wait_quietly(static_cast<int>(requests.size()), requests.data());
}

template <class T>
void recv_chunks(T* data, std::int64_t count, MPI_Datatype type, int source, int tag) {
  std::vector<MPI_Request> requests;
  start_recvs(requests, data, count, type, source, tag);
  wait_quietly(static_cast<int>(requests.size()), requests.data());
}

}  // namespace

void barrier() {
  MPI_Request request;
  MPI_Ibarrier(MPI_COMM_WORLD, &request);
  wait_quietly(request);
}

void bcast(int* data, std::int64_t count) { bcast_chunks(data, count, MPI_INT32_T); }
void bcast(std::int64_t* data, std::int64_t count) { bcast_chunks(data, count, MPI_INT64_T); }
void bcast(double* data, std::int64_t count) { bcast_chunks(data, count, MPI_DOUBLE); }
void bcast(bool& flag) {
  int value = flag ? 1 : 0;
  bcast_chunks(&value, 1, MPI_INT32_T);
  flag = value != 0;
}

void send(const int* data, std::int64_t count, int tag) { send_chunks(data, count, MPI_INT32_T, tag); }
void send(const double* data, std::int64_t count, int tag) { send_chunks(data, count, MPI_DOUBLE, tag); }
void recv(int* data, std::int64_t count, int source, int tag) { recv_chunks(data, count, MPI_INT32_T, source, tag); }
void recv(double* data, std::int64_t count, int source, int tag) {
  recv_chunks(data, count, MPI_DOUBLE, source, tag);
}

struct Transfers::Pending {
  std::vector<MPI_Request> requests;
};

Transfers::Transfers() : pending_(std::make_unique<Pending>()) {}
Transfers::~Transfers() = default;

void Transfers::send(const double* data, std::int64_t count, int dest, int tag) {
  start_sends(pending_->requests, data, count, MPI_DOUBLE, dest, tag);
}
void Transfers::send(const char* data, std::int64_t count, int dest, int tag) {
  start_sends(pending_->requests, data, count, MPI_CHAR, dest, tag);
}
void Transfers::recv(double* data, std::int64_t count, int source, int tag) {
  start_recvs(pending_->requests, data, count, MPI_DOUBLE, source, tag);
}
void Transfers::recv(char* data, std::int64_t count, int source, int tag) {
  start_recvs(pending_->requests, data, count, MPI_CHAR, source, tag);
}

void Transfers::wait() {
  std::vector<MPI_Request>& r = pending_->requests;
  if (!r.empty()) wait_quietly(static_cast<int>(r.size()), r.data());
  r.clear();
}

struct SharedMemory::Window {
  bool shared = false;
  MPI_Comm node = MPI_COMM_NULL;
  MPI_Win win = MPI_WIN_NULL;
  char* mine = nullptr;
  std::vector<char*> parts;
};

SharedMemory::SharedMemory(std::int64_t bytes) : window_(std::make_unique<Window>()) {
  Window& w = *window_;
  int size = 1, node_size = 0;
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  // The ranks of one node, in the order of their ranks in the job.
  MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &w.node);
  MPI_Comm_size(w.node, &node_size);
  // Every rank sees the same answer: all ranks share the node or not.
  w.shared = node_size == size && bytes < std::numeric_limits<MPI_Aint>::max();
  if (!w.shared) return;
  void* base = nullptr;
  MPI_Win_allocate_shared(static_cast<MPI_Aint>(bytes), 1, MPI_INFO_NULL, w.node, &base, &w.win);
  w.mine = static_cast<char*>(base);
  w.parts.resize(static_cast<std::size_t>(size));
  for (int p = 0; p < size; ++p) {
    MPI_Aint part_size = 0;
    int unit = 0;
    void* part = nullptr;
    MPI_Win_shared_query(w.win, p, &part_size, &unit, &part);
    w.parts[static_cast<std::size_t>(p)] = static_cast<char*>(part);
  }
  MPI_Win_lock_all(MPI_MODE_NOCHECK, w.win);
}

SharedMemory::~SharedMemory() {
  // Freeing is collective: a rank that leaves on a stop of its own (an
  // exception on its way to run_main) would wait here for ranks that never
  // come. The job's abort takes the window with it.
  if (std::uncaught_exceptions() > 0) return;
  Window& w = *window_;
  if (w.win != MPI_WIN_NULL) {
    MPI_Win_unlock_all(w.win);
    MPI_Win_free(&w.win);
  }
  if (w.node != MPI_COMM_NULL) MPI_Comm_free(&w.node);
}

bool SharedMemory::available() const { return window_->shared; }
char* SharedMemory::mine() const { return window_->mine; }
const char* SharedMemory::of(int p) const { return window_->parts[static_cast<std::size_t>(p)]; }
void SharedMemory::sync() {
  if (window_->win != MPI_WIN_NULL) MPI_Win_sync(window_->win);
}

}  // namespace mpi

}  // namespace corvane
