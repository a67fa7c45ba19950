// turn-source-host: the application's turn-source service, hosted alone for the provider's tests.
//   turn-source-host <parent folder> <manifest> <public key, base64> base|prepared|unavailable
// Serves in a private folder below the parent, prints one line {"socketPath", "hostNonce"} and serves
// until its standard input closes. Its clients are judged by the signed manifest it is given; every turn
// resolves to one companion source: a source that is no Chrome window (base), a Chrome window whose
// connection preparation has finished (prepared), or none (unavailable).
#include <unistd.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app/browser_integration/turn_source/macos_browser_turn_source_service.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/base64.hpp"
#include "libs/code_identity/executable_identity_check.hpp"

namespace {

using foundation::Json;
using foundation::JsonObject;
using wayfern::BrowserTurnSource;
using wayfern::BrowserTurnSourceResolution;

const std::string kActivation = "5c1f8a2e-0b7d-4e6a-9c3b-1d2e3f4a5b6c";

BrowserTurnSource sourceFor(const std::string& answer) {
  if (answer == "prepared") return {kActivation, 4242, 777, "Chromium", "com.google.chrome.for.testing"};
  return {kActivation, 4242, 777, "Mousepad", "org.xfce.mousepad"};
}

// What a finished preflight leaves for the companion: the window it prepared.
std::string preparedAnswer(const BrowserTurnSource& source, const std::string& generation) {
  const JsonObject window{{"browserInstanceId", "instance-1"},
                          {"connectionId", "connection-1"},
                          {"windowId", 17},
                          {"nativeWindowId", source.windowID},
                          {"processId", source.processID},
                          {"processStartSeconds", 1'700'000'000},
                          {"processStartMicroseconds", 250'000},
                          {"activationId", source.activationID},
                          {"registrationId", "9d8c7b6a-5f4e-4d3c-8b2a-1f0e9d8c7b6a"},
                          {"runtimeGeneration", generation}};
  return foundation::writeJson(Json(JsonObject{{"status", "ready"}, {"preparedBrowserWindow", window}})).value();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: turn-source-host <parent> <manifest> <public key> base|prepared|unavailable\n";
    return 2;
  }
  const std::string answer = argv[4];
  const auto key = foundation::base64Decode(argv[3]);
  if (!key) return 2;
  boost::asio::io_context io;
  auto work = boost::asio::make_work_guard(io);
  std::thread runner([&] { io.run(); });

  const auto source = sourceFor(answer);
  wayfern::MacOSBrowserTurnSourceServiceConfiguration configuration;
  configuration.resolver = [answer, source](std::string,
                                            std::string) -> boost::asio::awaitable<BrowserTurnSourceResolution> {
    if (answer == "unavailable") co_return BrowserTurnSourceResolution::unavailable("noCompanionSourceForTurn");
    co_return BrowserTurnSourceResolution::available(source);
  };
  configuration.generation = foundation::Uuid::random();
  std::vector<std::uint8_t> publicKey(key->begin(), key->end());
  configuration.codeIdentity = std::make_shared<const wayfern::ExecutableIdentityCheck>(std::move(publicKey), argv[2]);
  configuration.taskExecutor = io.get_executor();
  configuration.blocking = std::make_shared<foundation::BlockingExecutor>(1);
  const auto generation = configuration.generation.lowercaseText();
  const auto service = std::make_shared<wayfern::MacOSBrowserTurnSourceService>(std::move(configuration));
  const auto endpoint = service->start(argv[1]);
  int status = 1;
  if (endpoint) {
    if (answer == "prepared") {
      const auto nonce = service->beginPreparation(source);
      if (nonce) service->completePreparation(source, *nonce, preparedAnswer(source, generation));
    }
    std::cout << foundation::writeJson(Json(JsonObject{{"socketPath", endpoint->socketPath},
                                                       {"hostNonce", endpoint->hostNonce}}))
                     .value()
              << std::endl;
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    service->stop();
    status = 0;
  } else {
    std::cerr << "cannot serve: " << endpoint.error().description() << "\n";
  }
  work.reset();
  runner.join();
  return status;
}
