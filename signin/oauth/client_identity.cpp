#include "signin/oauth/client_identity.hpp"

#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <shared_mutex>

#include "foundation/concurrency/system_clock.hpp"
#include "foundation/text/utf8.hpp"
#include "signin/http/system_proxy.hpp"
#include "signin/terminal_detection/terminal_info.hpp"

namespace vaded_login::auth::default_client {
namespace {

constexpr const char* kOriginatorOverride = "VADED_INTERNAL_ORIGINATOR_OVERRIDE";

struct OperatingSystemFacts {
  std::string type = "Linux";
  std::string version = "Unknown";
  std::string architecture = "unknown";
};

// The distribution's version from os-release, else the kernel release; read once per process.
const OperatingSystemFacts& operatingSystemFacts() {
  static const OperatingSystemFacts facts = [] {
    OperatingSystemFacts read;
    utsname names{};
    if (::uname(&names) == 0) {
      read.type = names.sysname;
      read.version = names.release;
      read.architecture = names.machine;
    }
    std::ifstream release("/etc/os-release");
    for (std::string line; std::getline(release, line);) {
      if (!line.starts_with("VERSION_ID=")) continue;
      std::string value = line.substr(11);
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      if (!value.empty()) read.version = value;
    }
    return read;
  }();
  return facts;
}

std::shared_mutex originatorLock;
std::optional<Originator> storedOriginator;

std::optional<std::string> overrideText() {
  const char* value = std::getenv(kOriginatorOverride);
  if (!value || !foundation::text::isValidUTF8(value)) return std::nullopt;
  return std::string(value);
}

// A sandboxed runtime reaches no proxy: every destination is answered "direct", and no PAC script runs.
class NoProxyInTheSandbox final : public vaded_http_client::SystemProxySettingsSource,
                                  public vaded_http_client::PacEvaluator {
 public:
  std::optional<std::vector<vaded_http_client::SystemProxyEntry>> proxies_for_url(const std::string&) override {
    return std::vector<vaded_http_client::SystemProxyEntry>{};
  }
  std::optional<std::vector<vaded_http_client::SystemProxyEntry>> evaluate(const vaded_http_client::SystemProxyEntry&,
                                                                          const std::string&,
                                                                          std::chrono::milliseconds) override {
    return std::nullopt;
  }
};

std::shared_ptr<vaded_http_client::SystemProxyResolver> sandbox_proxy_resolver() {
  static const foundation::SystemClock clock;
  static const auto answers = std::make_shared<NoProxyInTheSandbox>();
  static const auto resolver = std::make_shared<vaded_http_client::SystemProxyResolver>(answers, answers, clock);
  return resolver;
}

}  // namespace

Originator get_originator_value(std::optional<std::string_view> preferred) {
  std::string candidate;
  if (const auto overridden = overrideText()) {
    candidate = *overridden;
  } else {
    candidate = std::string(preferred.value_or(kDefaultOriginator));
  }
  if (is_valid_header_value(candidate)) return {candidate, candidate};
  std::fprintf(stderr, "Unable to turn originator override %s into header value: invalid HTTP header value\n",
               candidate.c_str());
  return {std::string(kDefaultOriginator), std::string(kDefaultOriginator)};
}

Originator originator() {
  {
    std::shared_lock reading(originatorLock);
    if (storedOriginator) return *storedOriginator;
  }
  if (!overrideText()) return get_originator_value(std::nullopt);
  Originator computed = get_originator_value(std::nullopt);
  std::unique_lock writing(originatorLock);
  if (!storedOriginator) storedOriginator = computed;
  return *storedOriginator;
}

std::string get_vaded_user_agent(std::string_view terminal_description) {
  const OperatingSystemFacts& facts = operatingSystemFacts();
  std::string text = originator().value + "/" + std::string(kClientVersion) + " (" + facts.type + " " + facts.version + "; " +
                     facts.architecture + ") " + std::string(terminal_description);
  if (is_valid_header_value(text)) return text;
  std::string sanitized;
  for (std::size_t position = 0; position < text.size();) {
    const auto decoded = foundation::text::decodeScalar(text, position);
    sanitized += (decoded.scalar >= 0x20 && decoded.scalar <= 0x7E && decoded.wellFormed) ? static_cast<char>(decoded.scalar) : '_';
    position += decoded.length == 0 ? 1 : decoded.length;
  }
  std::fputs("Sanitized Vaded user agent because provided suffix contained invalid header characters\n", stderr);
  return sanitized;
}

std::vector<std::pair<std::string, std::string>> default_headers(std::string_view terminal_description) {
  return {{"originator", originator().header_value}, {"user-agent", get_vaded_user_agent(terminal_description)}};
}

vaded_http_client::RouteAwareClientPool create_client_for_route(vaded_http_client::HttpClientFactory factory) {
  vaded_http_client::HeaderMap headers;
  for (const auto& [name, value] : default_headers(vaded_terminal_detection::user_agent())) headers.set(name, value);
  // Every destination then resolves to the direct route, whatever the environment or the desktop says.
  if (factory.environment.value("VADED_SANDBOX") == "seatbelt") {
    factory.use_outbound_proxy_policy = true;
    factory.system_proxy = sandbox_proxy_resolver();
  }
  return vaded_http_client::RouteAwareClientPool::with_builder(std::move(factory), vaded_http_client::RouteClass::Auth,
                                                               {.default_headers = std::move(headers),
                                                                .follow_redirects = true,
                                                                .vodidud_cookies = true,
                                                                .disable_request_logging = true});
}

}  // namespace vaded_login::auth::default_client
