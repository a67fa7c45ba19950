// The download host stand-in as a program, for `./dev run`: it serves each published file over HTTPS
// on 127.0.0.1 with the build's test authority's certificate, prints "https://127.0.0.1:<port>" and a
// line feed once it listens, and serves until SIGTERM or SIGINT.
//   stand-in-download-host --publish <path>=<file> [--publish ...]
// The file is read once at the start; its ETag is its SHA-256, so a changed file is a new version.
#include <cstdio>
#include <memory>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/crypto/sha256.hpp"
#include "stand_ins/download_host/download_host.hpp"
#include "stand_ins/loopback_https/serve_until_signalled.hpp"

namespace {

std::string contentOf(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::string, std::string>> published;
  for (int index = 1; index + 1 < argc && std::string_view(argv[index]) == "--publish"; index += 2) {
    const std::string entry = argv[index + 1];
    const auto separator = entry.find('=');
    if (!entry.starts_with("/") || separator == std::string::npos) break;
    published.emplace_back(entry.substr(0, separator), entry.substr(separator + 1));
  }
  if (published.empty() || argc != 1 + 2 * static_cast<int>(published.size())) {
    std::fprintf(stderr, "usage: stand-in-download-host --publish /<path>=<file> [--publish ...]\n");
    return 2;
  }
  return stand_ins::serveUntilSignalled("stand-in-download-host", [&published] {
    auto host = std::make_unique<stand_ins::DownloadHost>();
    for (const auto& [path, file] : published) {
      std::string content = contentOf(file);
      std::string etag = "\"" + foundation::sha256Hex(content) + "\"";
      host->publish(path, std::move(content), std::move(etag));
    }
    return host;
  });
}
