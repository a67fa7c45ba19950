// The account service stand-in as a program, for the local default set-up: it serves the account API
// and the local account's sign-in page over HTTPS on 127.0.0.1 with the build's test authority's
// certificate, prints "https://127.0.0.1:<port>" and a line feed once it listens, and serves until
// SIGTERM or SIGINT. Each feedback request (a report's image and record, a rating) is written out as a line. "--port N"
// takes that port instead of a free one.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "stand_ins/account_service/account_service_stand_in.hpp"
#include "stand_ins/loopback_https/serve_until_signalled.hpp"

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
  return stand_ins::serveUntilSignalled("stand-in-account-service", [port] {
    auto service = std::make_unique<stand_ins::AccountServiceStandIn>(static_cast<std::uint16_t>(port));
    service->logFeedbackTo(stdout);
    return service;
  });
}
