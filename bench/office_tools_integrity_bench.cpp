// The office tools runtime check over 10,000 listed files against a plain loop that reads each file's
// attributes (lstat) and SHA-256 the same way, measured in the same run. The goals: under 2 s, and at
// most 1.5 times the plain loop. And the archive check over a generated 300 MB archive on disk against
// a plain SHA-256 pass over the same file, within 1.1 times.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/agent_tools/office_tools/integrity/macos_office_tools_integrity.hpp"
#include "app/agent_tools/office_tools/integrity/office_tools_manifest.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace {

namespace fs = std::filesystem;
constexpr int kFiles = 10'000;

// A runtime of 10,000 files of 1 to 16 KiB in 100 folders, with its manifest and matching settings.
struct Runtime {
  foundation::testing::TemporaryDirectory directory;
  wayfern::OfficeToolsReleaseSettings settings;
  std::vector<fs::path> files;

  Runtime() {
    wayfern::OfficeToolsManifest manifest{1, {}};
    for (int index = 0; index < kFiles; ++index) {
      const std::string path = "lib/part-" + std::to_string(index % 100) + "/file-" + std::to_string(index) + ".js";
      const std::string content(1024 * (1 + index % 16), static_cast<char>('a' + index % 26));
      foundation::testing::writeTestFile(root() / path, content);
      fs::permissions(root() / path, fs::perms(0644));
      manifest.files.push_back({path, "file", static_cast<std::int64_t>(content.size()), "100644",
                                foundation::sha256Hex(content), std::nullopt});
      files.push_back(root() / path);
    }
    const std::string text = foundation::writeJson(toJSON(manifest)).value();
    foundation::testing::writeTestFile(root() / "manifest.json", text);
    settings.manifestSHA256 = foundation::sha256Hex(text);
    settings.manifestEntryCount = kFiles;
  }
  fs::path root() const { return directory.path() / "office-tools"; }
};

void OfficeToolsRuntimeCheckAgainstLstatAndDigestLoop(benchmark::State& state) {
  static const Runtime runtime;
  const wayfern::MacOSOfficeToolsIntegrity integrity(runtime.settings);
  wayfern::bench::timeSideBySide(
      state,
      [&] {
        if (!integrity.verifyRuntime(runtime.root())) std::abort();  // a failing check measures nothing
      },
      [&] {
        for (const fs::path& file : runtime.files) {
          struct stat status {};
          if (::lstat(file.c_str(), &status) != 0) std::abort();
          auto digest = foundation::sha256HexOfFile(file);
          benchmark::DoNotOptimize(digest);
        }
      });
}

constexpr std::int64_t kArchiveBytes = 300'000'000;

// 300 MB of pseudo-random bytes (as incompressible as a real tar.xz) in a temporary folder on disk,
// removed with it, and the settings that pin them.
struct Archive {
  foundation::testing::TemporaryDirectory directory;
  wayfern::OfficeToolsReleaseSettings settings;

  Archive() {
    std::mt19937_64 random(80);
    std::vector<std::uint64_t> chunk(1 << 17);
    std::ofstream out(path(), std::ios::binary);
    for (std::int64_t written = 0; written < kArchiveBytes;) {
      for (auto& word : chunk) word = random();
      const auto size = std::min<std::int64_t>(kArchiveBytes - written, chunk.size() * sizeof(std::uint64_t));
      out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(size));
      written += size;
    }
    out.close();
    if (!out) std::abort();
    settings.archiveSize = kArchiveBytes;
    settings.archiveSHA256 = foundation::sha256HexOfFile(path()).value();
  }
  fs::path path() const { return directory.path() / "office-tools.tar.xz"; }
};

void OfficeToolsArchiveCheckAgainstDigestPass(benchmark::State& state) {
  const Archive archive;
  const wayfern::MacOSOfficeToolsIntegrity integrity(archive.settings);
  wayfern::bench::timeSideBySide(
      state,
      [&] {
        if (!integrity.verifyArchive(archive.path())) std::abort();
      },
      [&] {
        auto digest = foundation::sha256HexOfFile(archive.path());
        if (!digest) std::abort();
        benchmark::DoNotOptimize(digest);
      });
}

}  // namespace

BENCHMARK(OfficeToolsArchiveCheckAgainstDigestPass)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(6));
BENCHMARK(OfficeToolsRuntimeCheckAgainstLstatAndDigestLoop)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(10));
