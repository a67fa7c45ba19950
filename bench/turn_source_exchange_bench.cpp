// One turn-source exchange as the browser program provider makes it (connect, hello, ready, resolve,
// resolution) against the service listening on its private socket, peer check included, beside the same
// four frames over a socket pair with nothing checked and nothing resolved. The client is this program,
// listed in a signed manifest as the provider; each run after the first finds the executable's digest
// where the check leaves it warm.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <cstring>
#include <stdexcept>
#include <thread>

#include "app/browser_integration/turn_source/macos_browser_turn_source_service.hpp"
#include "app/browser_integration/turn_source/turn_source_frames.hpp"
#include "app/browser_integration/turn_source/turn_source_peer_verification.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/files/unix_socket_address.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/executable_identity_check.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"

namespace wayfern {
namespace {

using foundation::JsonObject;

// This program, listed as our hardened browser program provider.
std::shared_ptr<const ExecutableIdentityCheck> thisProgramAsProvider(const std::filesystem::path& directory) {
  const auto keys = generateCodeSigningKeyPair().value();
  const foundation::UniqueDescriptor self(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
  const auto digest = foundation::sha256HexOfOpenFile(self.get(), "/proc/self/exe").value();
  const VadedCodeSigningManifest manifest{
      codeSigningTeamIdentifier(keys.publicKey),
      {{"bench", std::string(kBrowserProgramProviderIdentifier), *VadedRuntimeDigest::make(digest), true}}};
  const auto path = directory / "code-signing.json";
  if (!writeSignedVadedCodeSigningManifest(manifest, keys.privateKey, path)) throw std::runtime_error("cannot sign");
  return std::make_shared<const ExecutableIdentityCheck>(keys.publicKey, path);
}

JsonObject hello(const std::string& hostNonce) {
  return {{"kind", "turn-source:hello"},
          {"protocolVersion", "1.0.0"},
          {"hostNonce", hostNonce},
          {"providerNonce", foundation::Uuid::random().lowercaseText()}};
}

JsonObject resolve(const JsonObject& ready) {
  return {{"kind", "turn-source:resolve"},
          {"runtimeGeneration", ready.at("runtimeGeneration")},
          {"bridgeSession", ready.at("bridgeSession")},
          {"requestId", foundation::Uuid::random().lowercaseText()},
          {"threadId", "019a0b1c-2d3e-7f40-8a51-6b7c8d9e0f10"},
          {"turnId", "019a0b1c-2d3e-7f40-8a51-6b7c8d9e0f11"}};
}

// The provider's half of one exchange on a connected socket.
void exchangeAsProvider(int socket, const std::string& hostNonce) {
  if (!writeTurnSourceFrame(hello(hostNonce), socket)) throw std::runtime_error("hello not written");
  const auto ready = readTurnSourceFrame(socket);
  if (!ready) throw std::runtime_error("no ready message");
  if (!writeTurnSourceFrame(resolve(*ready), socket)) throw std::runtime_error("resolve not written");
  if (!readTurnSourceFrame(socket)) throw std::runtime_error("no resolution");
}

foundation::UniqueDescriptor connectTo(const std::string& path) {
  foundation::UniqueDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (foundation::connectUnixSocket(socket.get(), path) != 0) {
    throw std::runtime_error("cannot connect to " + path);
  }
  return socket;
}

void TurnSourceExchangeAgainstBareFrames(benchmark::State& state) {
  const foundation::testing::TemporaryDirectory root;
  const foundation::testing::TemporaryDirectory manifests;
  ::chmod(root.path().c_str(), 0700);
  boost::asio::io_context io;
  auto work = boost::asio::make_work_guard(io);
  std::thread runner([&] { io.run(); });

  MacOSBrowserTurnSourceServiceConfiguration configuration;
  configuration.resolver = [](std::string, std::string) -> boost::asio::awaitable<BrowserTurnSourceResolution> {
    co_return BrowserTurnSourceResolution::unavailable("turnNotActive");
  };
  configuration.generation = foundation::Uuid::random();
  configuration.codeIdentity = thisProgramAsProvider(manifests.path());
  configuration.taskExecutor = io.get_executor();
  const auto service = std::make_shared<MacOSBrowserTurnSourceService>(std::move(configuration));
  const auto endpoint = service->start(root.path()).value();

  const JsonObject ready{{"kind", "turn-source:ready"},
                         {"protocolVersion", "1.0.0"},
                         {"providerNonce", foundation::Uuid::random().lowercaseText()},
                         {"runtimeGeneration", endpoint.runtimeGeneration},
                         {"bridgeSession", endpoint.bridgeSession}};
  const JsonObject resolution{{"kind", "turn-source:resolution"},
                              {"requestId", foundation::Uuid::random().lowercaseText()},
                              {"status", "unavailable"},
                              {"reason", "turnNotActive"}};
  bench::timeSideBySide(
      state, [&] { exchangeAsProvider(connectTo(endpoint.socketPath).get(), endpoint.hostNonce); },
      [&] {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) throw std::runtime_error("no socket pair");
        const foundation::UniqueDescriptor provider(pair[0]);
        const foundation::UniqueDescriptor serving(pair[1]);
        std::thread answering([&] {
          (void)readTurnSourceFrame(serving.get());
          (void)writeTurnSourceFrame(ready, serving.get());
          (void)readTurnSourceFrame(serving.get());
          (void)writeTurnSourceFrame(resolution, serving.get());
        });
        exchangeAsProvider(provider.get(), endpoint.hostNonce);
        answering.join();
      });
  service->stop();
  work.reset();
  runner.join();
}
BENCHMARK(TurnSourceExchangeAgainstBareFrames)
    ->Iterations(wayfern::bench::measuredOrShort(200))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wayfern
