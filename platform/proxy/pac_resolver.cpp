#include "platform/proxy/pac_resolver.hpp"

#include <openssl/x509_vfy.h>

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <charconv>
#include <cstring>

#include "foundation/crypto/sha256.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "platform/http/http_exchange.hpp"
#include "platform/http/http_transfer_thread.hpp"
#include "platform/proxy/pac_routes.hpp"
#include "platform/proxy/proxy_text.hpp"

namespace platform::proxy {
namespace {

constexpr long kPacDownloadLimitMs = 10'000;
constexpr long kPacRedirectLimit = 10;
// Beyond the download's own time limit, which the library enforces, before the wait gives up on it.
constexpr std::chrono::seconds kPacDownloadWaitGrace{1};

bool deadlinePassed(ResolutionDeadline deadline) { return std::chrono::steady_clock::now() >= deadline; }

std::string_view trimmedBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The host and port of an "http" or "https" script URL, never its path, query or user information.
std::string scriptOrigin(std::string_view scriptURL) {
  const auto separator = scriptURL.find("://");
  if (separator == std::string_view::npos) return {};
  const std::string scheme = asciiLowercase(scriptURL.substr(0, separator));
  if (scheme != "http" && scheme != "https") return {};
  const auto end = scriptURL.find_first_of("/?#", separator + 3);
  const std::string authority(scriptURL.substr(0, end));
  auto parsed = boost::urls::parse_uri(authority);
  if (!parsed || parsed->host().empty()) return {};
  return std::string(parsed->encoded_host_and_port());
}

// A failure of obtaining the script: the stage, the origin when known, and what the cause was.
std::string pacFailure(std::string_view stage, const std::string& origin, std::string_view cause = {}) {
  std::string text(stage);
  if (!origin.empty()) text += " (" + origin + ")";
  if (!cause.empty()) text += ": " + std::string(cause);
  return text;
}

// What a failed download's cause adds to its failure text.
std::string downloadCause(const http::HttpTransferOutcome& outcome, ResolutionDeadline deadline) {
  if (deadlinePassed(deadline)) return std::string(kPacDeadlineExceeded);
  switch (outcome.failure()) {
    case http::HttpTransferFailure::hostNotFound:
      return "DNS name not found";
    case http::HttpTransferFailure::connectFailed:
    case http::HttpTransferFailure::sendFailed:
    case http::HttpTransferFailure::receiveFailed:
      return outcome.systemError != 0 ? std::string(std::strerror(static_cast<int>(outcome.systemError))) : std::string();
    case http::HttpTransferFailure::peerCertificateRejected: {
      const long verification = outcome.certificateVerification;
      if (verification == X509_V_ERR_HOSTNAME_MISMATCH) return "TLS certificate hostname mismatch";
      if (verification == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY ||
          verification == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT || verification == X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN ||
          verification == X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT ||
          verification == X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE) {
        return "TLS certificate authority unknown";
      }
      return "TLS certificate invalid";
    }
    case http::HttpTransferFailure::timedOut:
      return "timed out";
    case http::HttpTransferFailure::bodyCutShort:
      return "unexpected EOF";
    case http::HttpTransferFailure::nothingReceived:
      return "EOF";
    default:
      return {};
  }
}

// The value of the answer's header field, several fields joined by commas as `Cache-Control` allows.
std::string downloadField(const http::HttpResponse& response, std::string_view wanted, bool joined) {
  std::string value;
  for (const auto& [name, fieldValue] : response.headers) {
    if (asciiLowercase(name) != wanted) continue;
    if (!joined) value = fieldValue;
    else value += (value.empty() ? "" : ",") + fieldValue;
  }
  return value;
}

// The URL as the script sees it: no user information or fragment; for "https" only scheme, host and port.
std::expected<std::pair<std::string, std::string>, std::string> scriptTarget(std::string_view targetURL) {
  auto parsed = boost::urls::parse_uri(targetURL);
  if (!parsed) return std::unexpected("invalid target URL for PAC: " + parsed.error().message());
  boost::urls::url target(*parsed);
  target.remove_userinfo();
  target.remove_fragment();
  std::string host(target.host_address());
  if (asciiLowercase(target.scheme()) == "https") {
    return std::pair{std::string(target.scheme()) + "://" + std::string(target.encoded_host_and_port()) + "/", host};
  }
  return std::pair{std::string(target.buffer()), host};
}

}  // namespace

std::chrono::seconds pacLifetimeOf(std::string_view cacheControl) {
  std::chrono::seconds lifetime = kPacDefaultLifetime;
  while (!cacheControl.empty()) {
    const auto comma = cacheControl.find(',');
    const std::string_view directive = trimmedBlanks(cacheControl.substr(0, comma));
    cacheControl = comma == std::string_view::npos ? std::string_view() : cacheControl.substr(comma + 1);
    if (directive == "no-cache" || directive == "no-store") return std::chrono::seconds(0);
    if (!directive.starts_with("max-age=")) continue;
    const std::string_view digits = directive.substr(8);
    std::uint32_t seconds = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) continue;
    lifetime = std::min<std::chrono::seconds>(std::chrono::seconds(seconds), kPacLongestLifetime);
  }
  return lifetime;
}

PacResolver::PacResolver(const foundation::Clock& clock) : clock_(clock) {}

PacResolver::~PacResolver() = default;

std::expected<std::variant<PacResolver::Script, PacResolver::NotModified>, std::string> PacResolver::download(
    ResolutionDeadline deadline, const std::string& scriptURL, const std::string& origin) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return std::unexpected(pacFailure("PAC download failed", origin, kPacDeadlineExceeded));
  const std::chrono::milliseconds limit = std::min(std::chrono::milliseconds(kPacDownloadLimitMs), left);
  http::HttpTransferRequest request{.method = "GET", .url = scriptURL};
  if (engine_ != nullptr && !etag_.empty()) request.headerLines.push_back("If-None-Match: " + etag_);
  if (engine_ != nullptr && !modified_.empty()) request.headerLines.push_back("If-Modified-Since: " + modified_);
  http::HttpClientProfile& profile = request.profile;
  // Directly: the proxy a script names cannot carry the script's own download.
  profile.proxy = http::HttpProxy::direct();
  profile.protocols = "http,https";
  profile.redirectLimit = kPacRedirectLimit;
  profile.version = http::HttpVersion::http1_1;
  profile.totalTimeout = limit;
  profile.connectTimeout = limit;
  profile.tuning.reuseConnections = false;
  if (downloads_ == nullptr) downloads_ = std::make_unique<http::HttpTransferThread>();
  http::HttpBlockingExchange exchange(downloads_->multi(), std::move(request), http::HttpBodyLimit::atMost(kPacScriptLimit));
  http::HttpExchangeResult result = exchange.wait(std::chrono::steady_clock::now() + limit + kPacDownloadWaitGrace);

  if (result.response.bodyExceedsLimit) return std::unexpected(std::string("PAC script exceeds 1 MiB"));
  if (!result.outcome.succeeded()) {
    return std::unexpected(pacFailure("PAC download failed", origin, downloadCause(result.outcome, deadline)));
  }
  const http::HttpResponse& response = result.response;
  const auto lifetime = pacLifetimeOf(downloadField(response, "cache-control", true));
  const long status = result.outcome.status;
  if (status == 304 && engine_ != nullptr) return NotModified{lifetime};
  if (status != 200) {
    return std::unexpected(pacFailure("PAC download HTTP status failure: " + httpStatusText(static_cast<int>(status)),
                                      origin));
  }
  etag_ = downloadField(response, "etag", false);
  modified_ = downloadField(response, "last-modified", false);
  return Script{std::move(result.response.body), lifetime};
}

std::expected<std::variant<PacResolver::Script, PacResolver::NotModified>, std::string> PacResolver::fetch(
    ResolutionDeadline deadline, std::string_view scriptURL) {
  const std::string origin = scriptOrigin(scriptURL);
  const auto parsed = boost::urls::parse_uri(scriptURL);
  if (!parsed) return std::unexpected(pacFailure("invalid PAC URL", origin));
  const std::string scheme = asciiLowercase(parsed->scheme());
  if (scheme == "file") {
    const std::string host(parsed->encoded_host());
    if (!host.empty() && host != "localhost") return std::unexpected(std::string("remote PAC file URL unsupported"));
    auto contents = foundation::readRegularFile(std::string(parsed->path()), kPacScriptLimit);
    if (!contents) {
      if (contents.error().kind == foundation::FileReadFailure::Kind::tooLarge) {
        return std::unexpected(std::string("PAC script exceeds 1 MiB"));
      }
      const int number = contents.error().kind == foundation::FileReadFailure::Kind::notFound ? ENOENT : 0;
      return std::unexpected(pacFailure("PAC file unavailable", origin, number != 0 ? std::strerror(number) : ""));
    }
    // A local script is read again for every request.
    return Script{std::move(contents->bytes), std::chrono::seconds(0)};
  }
  if (scheme == "http" || scheme == "https") return download(deadline, std::string(scriptURL), origin);
  return std::unexpected(std::string("unsupported PAC URL scheme"));
}

void PacResolver::forgetScript() {
  engine_.reset();
  hash_.clear();
  expires_ = {};
  etag_.clear();
  modified_.clear();
}

std::expected<ProxyResolution, std::string> PacResolver::resolve(ResolutionDeadline deadline,
                                                                 std::string_view targetURL,
                                                                 std::string_view scriptURL,
                                                                 std::optional<std::string_view> scriptText,
                                                                 std::uint64_t generation) {
  std::unique_lock gate(gate_, std::defer_lock);
  if (!gate.try_lock_until(deadline) || deadlinePassed(deadline)) {
    return std::unexpected(std::string(kPacDeadlineExceeded));
  }
  if (generation != generation_ || scriptURL != scriptURL_ || scriptText.has_value() != inlineScript_) {
    forgetScript();
    generation_ = generation;
    scriptURL_ = std::string(scriptURL);
    inlineScript_ = scriptText.has_value();
  }
  if (scriptText.has_value() || engine_ == nullptr || clock_.now() >= expires_) {
    std::variant<Script, NotModified> obtained = Script{std::string(scriptText.value_or("")), kPacDefaultLifetime};
    if (!scriptText.has_value()) {
      auto fetched = fetch(deadline, scriptURL);
      if (!fetched) return std::unexpected(std::move(fetched.error()));
      obtained = std::move(*fetched);
    }
    std::chrono::seconds lifetime{0};
    if (auto* script = std::get_if<Script>(&obtained)) {
      const std::string digest = foundation::sha256Hex(script->text);
      if (digest != hash_ || engine_ == nullptr) {
        engine_.reset();
        auto compiled = PacEngine::compile(script->text, deadline);
        if (!compiled) {
          hash_.clear();
          return std::unexpected(std::move(compiled.error()));
        }
        engine_ = std::move(*compiled);
        hash_ = digest;
      }
      lifetime = script->lifetime;
    } else {
      lifetime = std::get<NotModified>(obtained).lifetime;
    }
    expires_ = clock_.now() + lifetime;
  }

  const auto target = scriptTarget(targetURL);
  if (!target) return std::unexpected(target.error());
  auto answer = engine_->findProxyForURL(target->first, target->second, deadline);
  if (engine_->spent() || deadlinePassed(deadline)) {
    // An interrupted engine is not used again.
    engine_.reset();
    hash_.clear();
    return std::unexpected(std::string(kPacDeadlineExceeded));
  }
  if (!answer) return std::unexpected(std::move(answer.error()));
  auto routes = parsePACRoutes(*answer);
  if (!routes) return std::unexpected(std::move(routes.error()));
  ProxyResolution resolution{{}, generation, hash_};
  for (const PacRoute& route : *routes) {
    resolution.routes.push_back(route.direct ? ProxyRoute::direct() : ProxyRoute::through(route.url()));
  }
  return resolution;
}

}  // namespace platform::proxy
