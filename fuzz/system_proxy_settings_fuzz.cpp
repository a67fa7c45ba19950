// The system's proxy settings where the desktop has none: the proxy variables of the environment, read
// into settings, written into the result text for a URL, and read from that text back into routes. None
// may crash; the text written is always one the route source reads as routes or as its own failure.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/json/json_text.hpp"
#include "platform/proxy/pac_resolver.hpp"
#include "platform/proxy/system_proxy_routes.hpp"
#include "platform/proxy/system_proxy_settings.hpp"

namespace {

// GIO finds no settings schema, so the settings come from the environment as on a desktop without
// GNOME's: the schemas' data directories are an empty one of this run.
void withoutSettingsSchemas() {
  static const std::filesystem::path& empty = *new std::filesystem::path([] {
    auto made = std::filesystem::temp_directory_path() / ("corvane-talvo-proxy-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(made);
    ::setenv("XDG_DATA_DIRS", made.c_str(), 1);
    ::setenv("XDG_DATA_HOME", made.c_str(), 1);
    ::unsetenv("GSETTINGS_SCHEMA_DIR");
    std::atexit([] { std::filesystem::remove_all(empty); });
    return made;
  }());
}

}  // namespace

// The target URL's line, then one "NAME=value" environment entry a line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  withoutSettingsSchemas();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto urlEnd = input.find('\n');
  const std::string url(input.substr(0, urlEnd));
  std::vector<std::string> environment;
  for (std::string_view rest = urlEnd == std::string_view::npos ? std::string_view() : input.substr(urlEnd + 1); !rest.empty();) {
    const auto end = rest.find('\n');
    environment.emplace_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }

  const auto settings = platform::proxy::readSystemProxySettings(environment);
  const auto text = platform::proxy::proxyResultText(settings, 1, url);
  foundation::VirtualClock clock;
  platform::proxy::PacResolver scripts(clock);
  platform::proxy::SystemProxyRoutes routes([&](std::string_view) { return std::optional(text); }, scripts);
  // A text that gives a failure of its own (a URL that is none) is read as that failure.
  const auto document = foundation::readJson(text);
  const bool failing = document && document->ifObject() && document->ifObject()->contains("error");
  if (const auto resolution = routes.resolveWithoutScript(url); !failing && resolution && !*resolution) {
    std::fprintf(stderr, "the route source cannot read the result text it was given: %s (%s)\n", text.c_str(),
                 resolution->error().c_str());
    std::abort();
  }
  return 0;
}
