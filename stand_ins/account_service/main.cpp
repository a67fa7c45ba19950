// The account service stand-in as a program, for the local default set-up: it serves the account API
// and the local account's sign-in page over HTTPS on 127.0.0.1 with the build's test authority's
// certificate, prints "https://127.0.0.1:<port>" and a line feed once it listens, and serves until
// SIGTERM or SIGINT. "--port N" takes that port instead of a free one.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "stand_ins/account_service/account_service_stand_in.hpp"

int main(int argc, char** argv) {
  unsigned long port = 0;
  if (argc == 3 && std::string_view(argv[1]) == "--port") {
    char* end = nullptr;
    port = std::strtoul(argv[2], &end, 10);
    if (*end != '\0' || port > 65535) argc = 0;
  }
  if (argc != 1 && argc != 3) {
    std::fprintf(stderr, "usage: stand-in-account-service [--port N]\n");
    return 2;
  }
  // The signals are taken by sigwait below, never by a handler.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  try {
    stand_ins::AccountServiceStandIn service(static_cast<std::uint16_t>(port));
    std::printf("https://127.0.0.1:%u\n", static_cast<unsigned>(service.port()));
    std::fflush(stdout);
    int received = 0;
    sigwait(&ending, &received);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "stand-in-account-service: %s\n", failure.what());
    return 1;
  }
  return 0;
}
