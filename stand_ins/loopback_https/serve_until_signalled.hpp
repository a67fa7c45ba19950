#pragma once
// The body of an HTTPS stand-in program: it makes the server, prints "https://127.0.0.1:<port>" and a
// line feed once it listens, and serves until SIGTERM or SIGINT. The exit status: 0, or 1 when making
// the server failed (said on standard error after the program's name).
#include <signal.h>

#include <cstdio>
#include <exception>

namespace stand_ins {

// `make` returns a pointer to the listening server, which has `port()`.
template <class MakeServer>
int serveUntilSignalled(const char* program, MakeServer make) {
  // The signals are taken by sigwait below, never by a handler.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  try {
    const auto server = make();
    std::printf("https://127.0.0.1:%u\n", static_cast<unsigned>(server->port()));
    std::fflush(stdout);
    int received = 0;
    sigwait(&ending, &received);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s: %s\n", program, failure.what());
    return 1;
  }
  return 0;
}

}  // namespace stand_ins
