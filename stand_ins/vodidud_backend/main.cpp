// stand-in-vodidud-backend [--script <file.json>] [--port <n>]: serves the backend's usage endpoint over
// HTTPS on 127.0.0.1 until SIGTERM or SIGINT. Prints "listening on <port>" once it accepts connections.
#include <csignal>
#include <cstdio>
#include <string>

#include "foundation/files/bounded_file_read.hpp"
#include "stand_ins/vodidud_backend/vodidud_backend_stand_in.hpp"

int main(int argc, char** argv) {
  stand_ins::UsageScript script = stand_ins::UsageScript::standard();
  std::uint16_t port = 0;
  for (int index = 1; index + 1 < argc; index += 2) {
    const std::string option = argv[index];
    if (option == "--script") {
      const auto text = foundation::readRegularFile(argv[index + 1], 1024 * 1024);
      auto parsed = text ? stand_ins::UsageScript::from_json(text->bytes)
                         : std::expected<stand_ins::UsageScript, std::string>(std::unexpected(text.error().describe()));
      if (!parsed) {
        std::fprintf(stderr, "stand-in-vodidud-backend: %s\n", parsed.error().c_str());
        return 2;
      }
      script = std::move(*parsed);
    } else if (option == "--port") {
      port = static_cast<std::uint16_t>(std::stoi(argv[index + 1]));
    }
  }
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  stand_ins::VodidudBackendStandIn backend(std::move(script), port);
  std::printf("listening on %u\n", static_cast<unsigned>(backend.port()));
  std::fflush(stdout);
  int received = 0;
  sigwait(&stop_signals, &received);
  return 0;
}
