#include "rt/main.hpp"

#include <cstdio>
#include <exception>
#include <new>

#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace rt {

int run_main(int argc, char** argv, const std::function<void(const std::vector<std::string>&)>& body) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  int status = exit_ok;
  std::string message;
  try {
    body(args);
  } catch (const Termination& t) {
    status = t.status();
    message = t.message();
  } catch (const std::bad_alloc&) {
    status = exit_runtime_error;
    message = "Error: out of memory";
  } catch (const std::exception& e) {
    status = exit_runtime_error;
    message = std::string("Error: ") + e.what();
  }

  // Standard output first, so that what a program printed before its stop
  // stands before the stop's message when both go to one terminal.
  std::fflush(stdout);
  if (!message.empty()) {
    std::fputs(message.c_str(), stderr);
    std::fputc('\n', stderr);
  }
  close_all(status == exit_ok);
  std::fflush(stderr);
  return status;
}

}  // namespace rt
