// Proxy auto-configuration: any script runs in its engine with the utility functions and ends by its
// deadline, however it loops or allocates; any answer reads as routes whose written form reads back as
// the same route.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/proxy/pac_engine.hpp"
#include "platform/proxy/pac_resolver.hpp"
#include "platform/proxy/pac_routes.hpp"

namespace {

using std::chrono::steady_clock;

// Each run's allowance, and how far past it a run may end: the engine checks the clock between
// instructions, and a sanitised build is slow.
constexpr auto kRunAllowance = std::chrono::milliseconds(50);
constexpr auto kLateness = std::chrono::seconds(2);

[[noreturn]] void violated(const char* property, std::string_view detail) {
  std::fprintf(stderr, "%s: %.*s\n", property, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

void checkEndedByDeadline(steady_clock::time_point deadline, std::string_view script) {
  if (steady_clock::now() > deadline + kLateness) violated("a run went on long past its deadline", script);
}

std::string_view keywordOf(std::string_view scheme) {
  if (scheme == "http") return "PROXY";
  if (scheme == "https") return "HTTPS";
  if (scheme == "socks4") return "SOCKS4";
  return "SOCKS5";
}

void checkRoutes(std::string_view answer) {
  const auto routes = platform::proxy::parsePACRoutes(answer);
  if (!routes) return;
  for (const auto& route : *routes) {
    if (route.direct) continue;
    const bool bracketed = route.host.find(':') != std::string::npos;
    const std::string written = std::string(keywordOf(route.scheme)) + " " + (bracketed ? "[" + route.host + "]" : route.host) +
                                ":" + std::to_string(route.port);
    const auto again = platform::proxy::parsePACRoutes(written);
    if (!again || again->size() != 1 || again->front() != route) violated("a route does not read back from its written form", written);
  }
}

}  // namespace

// The target URL's line, the host's line, then the script.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  checkRoutes(input);
  const auto urlEnd = input.find('\n');
  if (urlEnd == std::string_view::npos) return 0;
  const auto hostEnd = input.find('\n', urlEnd + 1);
  if (hostEnd == std::string_view::npos) return 0;
  const std::string_view url = input.substr(0, urlEnd);
  const std::string_view host = input.substr(urlEnd + 1, hostEnd - urlEnd - 1);
  const std::string_view script = input.substr(hostEnd + 1);
  // The first line as a download's Cache-Control too.
  const auto lifetime = platform::proxy::pacLifetimeOf(url);
  if (lifetime < std::chrono::seconds(0) || lifetime > platform::proxy::kPacLongestLifetime) {
    violated("a script's lifetime is outside its bounds", url);
  }

  const auto compileDeadline = steady_clock::now() + kRunAllowance;
  auto engine = platform::proxy::PacEngine::compile(script, compileDeadline);
  checkEndedByDeadline(compileDeadline, script);
  if (!engine) return 0;
  const auto callDeadline = steady_clock::now() + kRunAllowance;
  const auto answer = (*engine)->findProxyForURL(url, host, callDeadline);
  checkEndedByDeadline(callDeadline, script);
  if (!answer) {
    if (answer.error() == platform::proxy::kPacDeadlineExceeded && !(*engine)->spent()) {
      violated("an engine that ran out of time is not spent", script);
    }
    return 0;
  }
  checkRoutes(*answer);
  return 0;
}
