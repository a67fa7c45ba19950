// The download host stand-in as a program, for `./dev run`: it serves each published file over HTTPS
// on 127.0.0.1 with the build's test authority's certificate, prints "https://127.0.0.1:<port>" and a
// line feed once it listens, and serves until SIGTERM or SIGINT.
//   stand-in-download-host --publish <path>=<file> [--publish ...] [--script <path>=<steps> ...]
// The file is read once at the start; its ETag is its SHA-256, so a changed file is a new version.
// A script's steps (download_script.hpp) answer the path's next requests in turn, e.g. a slow download
// and then a failed one: --script /archive=slow:64:500,status:503.
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/crypto/sha256.hpp"
#include "stand_ins/download_host/download_host.hpp"
#include "stand_ins/download_host/download_script.hpp"
#include "stand_ins/loopback_https/serve_until_signalled.hpp"

namespace {

std::string contentOf(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "<path>=<value>" with an absolute path.
std::optional<std::pair<std::string, std::string>> pathEntry(const std::string& entry) {
  const auto separator = entry.find('=');
  if (!entry.starts_with("/") || separator == std::string::npos) return std::nullopt;
  return std::pair{entry.substr(0, separator), entry.substr(separator + 1)};
}

int usage() {
  std::fprintf(stderr,
               "usage: stand-in-download-host --publish /<path>=<file> [--publish ...] "
               "[--script /<path>=<step>[,<step>...] ...]\n"
               "  a step is status:<code> or slow:<bytes>:<milliseconds>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::string, std::string>> published;
  std::vector<std::pair<std::string, std::vector<stand_ins::DownloadStep>>> scripts;
  for (int index = 1; index < argc; index += 2) {
    const std::string_view option = argv[index];
    const auto entry = index + 1 < argc ? pathEntry(argv[index + 1]) : std::nullopt;
    if (!entry || (option != "--publish" && option != "--script")) return usage();
    if (option == "--publish") {
      published.push_back(*entry);
      continue;
    }
    auto steps = stand_ins::parseDownloadScript(entry->second);
    if (!steps) {
      std::fprintf(stderr, "stand-in-download-host: %s\n", steps.error().c_str());
      return 2;
    }
    scripts.emplace_back(entry->first, std::move(*steps));
  }
  if (published.empty()) return usage();
  return stand_ins::serveUntilSignalled("stand-in-download-host", [&published, &scripts] {
    auto host = std::make_unique<stand_ins::DownloadHost>();
    for (const auto& [path, file] : published) {
      std::string content = contentOf(file);
      std::string etag = "\"" + foundation::sha256Hex(content) + "\"";
      host->publish(path, std::move(content), std::move(etag));
    }
    for (const auto& [path, steps] : scripts) host->script(path, steps);
    return host;
  });
}
