// The owned browser runtime's artifact check over a copy of the staged package (the real Node executable,
// its licence and lock record, the runtime's scripts, the helpers and the provider's prepared copy)
// against one SHA-256 pass over the same files, measured in the same run. The goal: within 3.5 times that
// pass. Each check starts with a fresh code-identity check, so no digest it keeps from an earlier run
// shortens it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/browser_integration/owned_runtime/artifacts/macos_owned_browser_runtime_artifacts.hpp"
#include "app/browser_integration/owned_runtime/artifacts/owned_browser_runtime_layout.hpp"
#include "app/browser_integration/owned_runtime/artifacts/testing/staged_owned_runtime_package.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/crypto/sha256.hpp"

namespace {

namespace fs = std::filesystem;

constexpr wayfern::VadedAppServerArchitecture kArchitecture =
    wayfern::kThisProgramArchitecture == wayfern::ExecutableArchitecture::arm64
        ? wayfern::VadedAppServerArchitecture::arm64
        : wayfern::VadedAppServerArchitecture::x86_64;

// Every file the check reads, once each.
std::vector<fs::path> filesOf(const wayfern::testing::StagedOwnedRuntimePackage& package,
                              const wayfern::OwnedBrowserRuntimePins& pins) {
  const fs::path resources = package.resources();
  const fs::path helpers = package.package() / "Contents/Helpers";
  const std::string folder = wayfern::ownedRuntimeNodeFolder(pins.nodeVersion);
  std::vector<fs::path> files{resources / wayfern::kOwnedRuntimeManifestPath,
                              resources / wayfern::ownedRuntimeNodeExecutablePath(pins.nodeVersion, kArchitecture),
                              resources / (folder + std::string(wayfern::kOwnedRuntimeNodeLicenceFile)),
                              resources / (folder + std::string(wayfern::kOwnedRuntimeNodeLockFile)),
                              helpers / wayfern::kOwnedBrowserWorkerFileName,
                              helpers / wayfern::kBrowserLifecycleHelperFileName,
                              helpers / wayfern::kBrowserProgramProviderFileName};
  // The runtime's scripts, each listed in the manifest.
  for (const auto& entry : fs::recursive_directory_iterator(resources / wayfern::kOwnedRuntimeTreePath)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  return files;
}

void OwnedRuntimeArtifactCheckAgainstOneDigestPass(benchmark::State& state) {
  const wayfern::testing::StagedOwnedRuntimePackage package;
  const auto pins = wayfern::packagedOwnedBrowserRuntimePins();
  const auto files = filesOf(package, pins);
  wayfern::bench::measureSideBySide(
      state,
      [&] {
        const auto checks = package.checks(pins);
        const auto start = std::chrono::steady_clock::now();
        const auto artifacts =
            wayfern::MacOSOwnedBrowserRuntimeArtifacts::verifiedForLaunch(package.resources(), kArchitecture, checks);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (!artifacts) std::abort();  // a failing check measures nothing
        return std::chrono::duration<double, std::micro>(elapsed).count();
      },
      [&] {
        const auto start = std::chrono::steady_clock::now();
        for (const fs::path& file : files) {
          auto digest = foundation::sha256HexOfFile(file);
          if (!digest) std::abort();
          benchmark::DoNotOptimize(digest);
        }
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      });
}

}  // namespace

BENCHMARK(OwnedRuntimeArtifactCheckAgainstOneDigestPass)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(10));
