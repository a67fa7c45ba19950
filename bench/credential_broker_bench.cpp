// The hand-out of an access token by the credential broker while its credential is cached (the call
// every model request makes), against the baseline of an empty coroutine spawned and completed on the
// same io_context in the same run. The goal: a hand-out costs under 20 microseconds (median).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "app/account/credential_broker/macos_corvane_credential_broker.hpp"
#include "app/account/credential_broker/macos_corvane_credential_store.hpp"
#include "bench/side_by_side.hpp"
#include "platform/keychain/simulated_keychain.hpp"

namespace {

boost::asio::awaitable<int> emptyCoroutine() { co_return 1; }

void CachedTokenHandOutAgainstAnEmptyCoroutine(benchmark::State& state) {
  boost::asio::io_context io;
  // The token never expires, so no account service is asked; the keychain is read once, before timing.
  auto store = std::make_shared<wayfern::MacOSCorvaneCredentialStore>(std::make_shared<platform::SimulatedKeychain>(),
                                                                       "bench");
  auto broker = std::make_shared<wayfern::MacOSCorvaneCredentialBroker>(io.get_executor(), store, nullptr);
  bool stored = false;
  boost::asio::co_spawn(io, broker->acceptCredential({"bench-access-token-0123456789", std::nullopt, std::nullopt, std::nullopt}),
                        [&stored](std::exception_ptr, wayfern::MacOSCorvaneCredentialBroker::EpochResult epoch) {
                          stored = epoch.has_value();
                        });
  io.run();
  if (!stored) std::abort();  // without a cached credential the benchmark measures nothing
  const auto handOut = [&] {
    bool handedOut = false;
    boost::asio::co_spawn(io, broker->currentAccessToken(),
                          [&handedOut](std::exception_ptr, wayfern::CorvaneAccessTokenProviding::AccessTokenResult token) {
                            handedOut = token.has_value();
                          });
    io.restart();
    io.run();
    if (!handedOut) std::abort();
  };
  const auto emptySpawn = [&] {
    int answer = 0;
    boost::asio::co_spawn(io, emptyCoroutine(), [&answer](std::exception_ptr, int value) { answer = value; });
    io.restart();
    io.run();
    benchmark::DoNotOptimize(answer);
  };
  wayfern::bench::timeSideBySide(state, handOut, emptySpawn);
}
BENCHMARK(CachedTokenHandOutAgainstAnEmptyCoroutine);

}  // namespace
