#include "platform/proxy/pac_resolver.hpp"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <charconv>
#include <cstring>

#include "foundation/crypto/sha256.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "platform/proxy/pac_routes.hpp"
#include "platform/proxy/proxy_text.hpp"

namespace platform::proxy {
namespace {

constexpr long kPacDownloadLimitMs = 10'000;
constexpr long kPacRedirectLimit = 10;
constexpr std::string_view kNotModified = "PAC not modified";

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
std::string downloadCause(CURL* easy, CURLcode code, ResolutionDeadline deadline) {
  if (deadlinePassed(deadline)) return std::string(kPacDeadlineExceeded);
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return "DNS name not found";
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: {
      long number = 0;
      curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &number);
      return number != 0 ? std::string(std::strerror(static_cast<int>(number))) : std::string();
    }
    case CURLE_PEER_FAILED_VERIFICATION: {
      long verification = 0;
      curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verification);
      if (verification == X509_V_ERR_HOSTNAME_MISMATCH) return "TLS certificate hostname mismatch";
      if (verification == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY ||
          verification == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT || verification == X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN ||
          verification == X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT ||
          verification == X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE) {
        return "TLS certificate authority unknown";
      }
      return "TLS certificate invalid";
    }
    case CURLE_OPERATION_TIMEDOUT:
      return "timed out";
    case CURLE_PARTIAL_FILE:
      return "unexpected EOF";
    case CURLE_GOT_NOTHING:
      return "EOF";
    default:
      return {};
  }
}

struct Download {
  std::string body;
  bool tooLarge = false;
  int status = 0;
  std::string etag;
  std::string modified;
  std::string cacheControl;
};

size_t onPacHeader(char* data, size_t size, size_t count, void* context) {
  auto& download = *static_cast<Download*>(context);
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new answer (after a redirect): only the last one's fields count.
    download.etag.clear();
    download.modified.clear();
    download.cacheControl.clear();
    return size * count;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return size * count;
  const std::string name = asciiLowercase(line.substr(0, colon));
  const std::string value(trimmedBlanks(line.substr(colon + 1)));
  if (name == "etag") download.etag = value;
  if (name == "last-modified") download.modified = value;
  if (name == "cache-control") download.cacheControl += (download.cacheControl.empty() ? "" : ",") + value;
  return size * count;
}

size_t onPacBody(char* data, size_t size, size_t count, void* context) {
  auto& download = *static_cast<Download*>(context);
  if (download.body.size() + size * count > kPacScriptLimit) {
    download.tooLarge = true;
    return 0;
  }
  download.body.append(data, size * count);
  return size * count;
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

std::expected<std::variant<PacResolver::Script, PacResolver::NotModified>, std::string> PacResolver::download(
    ResolutionDeadline deadline, const std::string& scriptURL, const std::string& origin) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return std::unexpected(pacFailure("PAC download failed", origin, kPacDeadlineExceeded));
  const long limit = std::min<long>(kPacDownloadLimitMs, static_cast<long>(left.count()));
  CURL* easy = curl_easy_init();
  if (easy == nullptr) return std::unexpected(pacFailure("invalid PAC request", origin));
  Download download;
  curl_slist* validators = nullptr;
  if (engine_ != nullptr && !etag_.empty()) validators = curl_slist_append(validators, ("If-None-Match: " + etag_).c_str());
  if (engine_ != nullptr && !modified_.empty()) {
    validators = curl_slist_append(validators, ("If-Modified-Since: " + modified_).c_str());
  }
  curl_easy_setopt(easy, CURLOPT_URL, scriptURL.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, validators);
  // Directly: the proxy a script names cannot carry the script's own download.
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kPacRedirectLimit);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limit);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limit);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onPacHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &download);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onPacBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &download);
  const CURLcode code = curl_easy_perform(easy);
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  std::string cause = code == CURLE_OK ? std::string() : downloadCause(easy, code, deadline);
  curl_easy_cleanup(easy);
  curl_slist_free_all(validators);

  if (download.tooLarge) return std::unexpected(std::string("PAC script exceeds 1 MiB"));
  if (code != CURLE_OK) return std::unexpected(pacFailure("PAC download failed", origin, cause));
  const auto lifetime = pacLifetimeOf(download.cacheControl);
  if (status == 304 && engine_ != nullptr) return NotModified{lifetime};
  if (status != 200) {
    return std::unexpected(pacFailure("PAC download HTTP status failure: " + httpStatusText(static_cast<int>(status)),
                                      origin));
  }
  etag_ = download.etag;
  modified_ = download.modified;
  return Script{std::move(download.body), lifetime};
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
