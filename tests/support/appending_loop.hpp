// A stand-in, for tests, for another program that writes a file beside a
// run's results: a loop of a shell that appends a numbered line every
// millisecond, each time opening and closing the file (as ">>" does), for
// as long as it lives.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

namespace test_support {

class AppendingLoop {
public:
  explicit AppendingLoop(std::string path) : path_(std::move(path)), writer_([this] { run(); }) {}
  ~AppendingLoop() { stop(); }
  AppendingLoop(const AppendingLoop&) = delete;
  AppendingLoop& operator=(const AppendingLoop&) = delete;

  // Stops the loop; the number of lines it appended comes back.
  int stop() {
    done_ = true;
    if (writer_.joinable()) writer_.join();
    return lines_;
  }
  // What the file holds after n lines: "line 1" to "line n".
  static std::string text_of(int n) {
    std::string text;
    for (int k = 1; k <= n; ++k) text += "line " + std::to_string(k) + "\n";
    return text;
  }

private:
  void run() {
    while (!done_) {
      const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      if (fd >= 0) {
        const std::string line = "line " + std::to_string(lines_ + 1) + "\n";
        if (::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) ++lines_;
        ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::string path_;
  std::atomic<bool> done_{false};
  int lines_ = 0;
  std::thread writer_;
};

}  // namespace test_support
