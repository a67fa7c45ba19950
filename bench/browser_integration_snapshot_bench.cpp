// The integration snapshot with 32 running hosts and a 30 MB provider, against one SHA-256 pass over the
// provider file, measured side by side. The snapshot verifies the native host, inspects both manifest
// registrations, reads and checks every discovery record and its socket, and validates the provider
// (two digests around its code identity check). The goal: under 3.5 times the one pass.
#include <benchmark/benchmark.h>

#include <boost/asio/io_context.hpp>

#include <string>
#include <string_view>

#include "app/browser_integration/testing/bound_socket_file.hpp"
#include "app/browser_integration/testing/integration_service_fixture.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/text/uuid.hpp"

namespace {

namespace fs = std::filesystem;
using wayfern::testing::IntegrationServiceFixture;

constexpr std::size_t kProviderBytes = 30u << 20;
constexpr int kRunningHosts = 32;

// A provider of 30 MB: the small program's bytes followed by padding, listed again under its identifier.
void growProvider(IntegrationServiceFixture& fixture) {
  auto bytes = foundation::testing::readTestFile(fixture.provider);
  bytes.resize(kProviderBytes, '\0');
  foundation::testing::writeTestFile(fixture.provider, bytes);
  fs::permissions(fixture.provider, fs::perms(0755));
  fixture.list(std::string(wayfern::kBrowserProgramProviderIdentifier), bytes, true);
}

// 32 records of live hosts (this process), each with its socket, as the hosts publish them.
void publishHosts(const IntegrationServiceFixture& fixture) {
  const auto places = fixture.discovery();
  for (const auto& directory : {places.recordDirectory, places.socketDirectory}) {
    fs::create_directories(directory);
    fs::permissions(directory, fs::perms(0700));
  }
  for (int host = 0; host < kRunningHosts; ++host) {
    const auto id = foundation::Uuid::random().lowercaseText();
    const native_host_discovery::CorvaneZurireviNativeHostDiscoveryRecord record{
        1, "2.0.0", "browser-" + std::to_string(host), "connection-" + std::to_string(host), id,
        foundation::Uuid::random().lowercaseText(),
        (places.socketDirectory / native_host_discovery::hostSocketFileName(id)).string(), ::getpid(),
        std::string(native_host_discovery::kNativeHostSigningIdentifier),
        wayfern::codeSigningTeamIdentifier(fixture.publicKey()), "1.4.2", "1", "3"};
    const auto file = places.recordDirectory / native_host_discovery::discoveryRecordFileName(id);
    foundation::testing::writeTestFile(file, native_host_discovery::encodeDiscoveryRecord(record));
    fs::permissions(file, fs::perms(0600));
    wayfern::testing::bindSocketFile(record.socketPath);
  }
}

// A release build has no production extension id of its own (none is listed yet), and its integration
// then composes nothing; the snapshot's work is the same for any id, so the benchmark gives one.
constexpr std::string_view kBenchmarkProductionExtensionID = "mnopabcdefghijklmnopabcdefghijkl";

void SnapshotAgainstOneProviderDigest(benchmark::State& state) {
  IntegrationServiceFixture fixture;
  fixture.extensionIdentifiers.production = kBenchmarkProductionExtensionID;
  growProvider(fixture);
  publishHosts(fixture);
  const auto service = fixture.service();
  boost::asio::io_context io;
  const auto check = foundation::testing::runToEnd(io, service->snapshot());
  using Discovery = wayfern::CorvaneZurireviExtensionHostDiscoveryStatus;
  const auto* found = std::get_if<Discovery::Discovered>(&check.extensionHostDiscoveryStatus.value);
  // A snapshot that found less than it should would measure less than the work asked for.
  if (found == nullptr || found->value.connections.size() != kRunningHosts) {
    state.SkipWithError("the snapshot did not discover the 32 running hosts the benchmark published");
    return;
  }
  if (!std::holds_alternative<wayfern::CorvaneZurireviBrowserProgramProviderArtifactStatus::BundledArtifactVerified>(
          check.browserProgramProviderArtifactStatus.value)) {
    state.SkipWithError("the snapshot did not verify the packaged provider");
    return;
  }
  wayfern::bench::timeSideBySide(
      state, [&] { benchmark::DoNotOptimize(foundation::testing::runToEnd(io, service->snapshot())); },
      [&] { benchmark::DoNotOptimize(foundation::sha256HexOfFile(fixture.provider)); });
}
BENCHMARK(SnapshotAgainstOneProviderDigest)
    ->Iterations(wayfern::bench::measuredOrShort(20))
    ->Unit(benchmark::kMillisecond);

}  // namespace
