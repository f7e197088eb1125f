#include "corvane/mpi_job.hpp"

#include <mpi.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "rt/main.hpp"
#include "rt/stop.hpp"
#include "rt/temporaries.hpp"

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

namespace {

// The MPI library's start-up writes files of its own under the job's
// file-size limit (ulimit -f), which the launcher and every rank share: Open
// MPI's launcher keeps the job's data in a store of 4 MiB. Under a smaller
// limit the launcher's store fails, and a rank that goes on to connect to it
// can leave the launcher waiting for ever; so the ranks end before the
// library starts, with a message and exit status 2, as a run whose own
// files meet the limit does.
constexpr std::uint64_t start_up_file_bytes = std::uint64_t{4} << 20;

void require_room_for_start_up_files() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > start_up_file_bytes)
    return;
  std::fprintf(stderr,
               "Error: the file-size limit (ulimit -f) of %llu KiB leaves no room for the MPI library's start-up "
               "files, which take more than %llu KiB: raise the limit or lift it\n",
               static_cast<unsigned long long>(limit.rlim_cur / 1024),
               static_cast<unsigned long long>(start_up_file_bytes / 1024));
  std::exit(rt::exit_runtime_error);
}

}  // namespace

MpiJob::MpiJob(int& argc, char**& argv) {
  // A write of the library's start-up that meets the limit fails as any
  // write does, and the library says so, instead of the limit's signal
  // ending the rank without a word.
  rt::fail_writes_past_file_size_limit();
  require_room_for_start_up_files();
  // mpirun ends a job with SIGCONT, then a second later SIGTERM and SIGKILL:
  // rank 0 puts no family in place within two seconds of a SIGCONT.
  rt::wait_before_commit_after_continue(std::chrono::seconds(2));
  {
    // The library's own threads start with the termination signals held and
    // keep them so: a signal reaches the rank's main thread, whose handler
    // removes the rank's temporaries (rt::run_main).
    const rt::TerminationSignalsHeld held;
    MPI_Init(&argc, &argv);
  }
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

void bcast(std::string& text) {
  std::int64_t length = static_cast<std::int64_t>(text.size());
  bcast(&length, 1);
  text.resize(static_cast<std::size_t>(length));
  bcast_chunks(text.data(), length, MPI_CHAR);
}

bool all_ranks(bool ok) {
  int mine = ok ? 1 : 0, all = 0;
  MPI_Request request;
  MPI_Iallreduce(&mine, &all, 1, MPI_INT, MPI_LAND, MPI_COMM_WORLD, &request);
  wait_quietly(request);
  return all != 0;
}

int ranks_on_node() {
  int node_size = 0;
  MPI_Comm node = MPI_COMM_NULL;
  MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &node);
  MPI_Comm_size(node, &node_size);
  MPI_Comm_free(&node);
  return node_size;
}

bool one_node() {
  int size = 1;
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  return all_ranks(ranks_on_node() == size);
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

}  // namespace mpi

}  // namespace corvane
