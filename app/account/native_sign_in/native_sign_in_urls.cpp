#include "app/account/native_sign_in/native_sign_in_urls.hpp"

#include <openssl/rand.h>

#include <array>
#include <vector>

#include <boost/url/parse.hpp>
#include <boost/url/parse_query.hpp>
#include <boost/url/url.hpp>

#include "app/shared_values/account/corvane_callback_token_shape.hpp"
#include "app/shared_values/account/corvane_sign_in_diagnostics.hpp"

namespace wayfern {
namespace {

using Failure = CorvaneAuthenticationFailure;

constexpr std::string_view kCallbackScheme = "corvane-talvo";
constexpr std::string_view kCallbackHost = "auth";
constexpr std::string_view kCallbackPath = "/native-callback";
constexpr std::size_t kCallbackURLLimit = 65'536;
constexpr std::size_t kSignInNonceBytes = 32;

bool isSignInNonceText(std::string_view nonce) {
  if (nonce.size() != 2 * kSignInNonceBytes) return false;
  for (const char character : nonce) {
    if (!((character >= '0' && character <= '9') || (character >= 'a' && character <= 'f'))) return false;
  }
  return true;
}

// Whether the first query piece named "token" held a literal "+", before any decoding.
bool tokenItemHadRawPlus(std::string_view encodedQuery) {
  while (!encodedQuery.empty()) {
    const std::size_t end = encodedQuery.find('&');
    const std::string_view piece = encodedQuery.substr(0, end);
    encodedQuery = end == std::string_view::npos ? std::string_view() : encodedQuery.substr(end + 1);
    if (piece.empty()) continue;
    const auto name = boost::urls::make_pct_string_view(piece.substr(0, piece.find('=')));
    if (name && name->decode() == "token") return piece.find('+') != std::string_view::npos;
  }
  return false;
}

}  // namespace

std::expected<std::string, CorvaneAuthenticationFailure> signInPageURL(std::string_view webBaseURL,
                                                                       CorvaneNativeLoginLocale locale,
                                                                       std::uint16_t port, std::string_view nonce,
                                                                       std::string_view applicationID) {
  const auto base = boost::urls::parse_absolute_uri(webBaseURL);
  if (!base) return std::unexpected(Failure::browserURLInvalid());
  boost::urls::url page(*base);
  page.segments().push_back(rawValue(locale));
  page.segments().push_back("auth");
  page.segments().push_back("native");
  page.params().append({"native_port", std::to_string(port)});
  page.params().append({"native_nonce", nonce});
  page.params().append({"app", applicationID});
  const bool sameOrigin = page.scheme() == base->scheme() && page.encoded_host() == base->encoded_host() &&
                          page.port() == base->port();
  if (!sameOrigin) return std::unexpected(Failure::browserURLInvalid());
  return std::string(page.buffer());
}

bool isNativeCallbackAddress(std::string_view url) {
  const auto parsed = boost::urls::parse_uri(url);
  return parsed && parsed->scheme() == kCallbackScheme && parsed->encoded_host() == kCallbackHost &&
         parsed->encoded_path() == kCallbackPath;
}

std::expected<NativeCallbackDeepLink, CorvaneAuthenticationFailure> parseNativeCallbackURL(std::string_view url) {
  const auto invalid = std::unexpected(Failure::callbackRequestInvalid());
  if (url.size() > kCallbackURLLimit) return invalid;
  const auto parsed = boost::urls::parse_uri(url);
  if (!parsed || parsed->scheme() != kCallbackScheme || parsed->encoded_host() != kCallbackHost ||
      parsed->encoded_path() != kCallbackPath || parsed->has_userinfo() || parsed->has_port() ||
      parsed->has_fragment() || !parsed->has_query()) {
    return invalid;
  }
  const std::string_view rawQuery = parsed->encoded_query();
  // A "+" stands for a blank; a literal plus arrives as "%2B".
  std::string query;
  for (const char character : rawQuery) query += character == '+' ? std::string_view("%20") : std::string_view(&character, 1);
  const auto items = boost::urls::parse_query(query);
  if (!items) return invalid;
  std::vector<std::string> tokens;
  std::vector<std::string> nonces;
  std::size_t count = 0;
  for (const auto& item : *items) {
    ++count;
    if (!item.has_value) return invalid;
    const std::string name = item.key.decode();
    if (name == "token") tokens.push_back(item.value.decode());
    if (name == "nonce") nonces.push_back(item.value.decode());
  }
  if (count != 2 || tokens.size() != 1 || nonces.size() != 1) return invalid;
  const bool rawQueryPlus = tokenItemHadRawPlus(rawQuery);
  if (!isAcceptableCallbackToken(tokens.front())) {
    CorvaneSignInDiagnostics diagnostics;
    diagnostics.callbackChannel = std::string(kSignInCallbackChannelDeepLink);
    diagnostics.tokenShape = CorvaneCallbackTokenShape::of(tokens.front(), rawQueryPlus);
    return std::unexpected(Failure::diagnosed(Failure::callbackTokenInvalid(), std::move(diagnostics)));
  }
  if (!isSignInNonceText(nonces.front())) return invalid;
  return NativeCallbackDeepLink{std::move(tokens.front()), std::move(nonces.front()), rawQueryPlus};
}

std::expected<std::string, CorvaneAuthenticationFailure> makeSignInNonce() {
  std::array<unsigned char, kSignInNonceBytes> bytes{};
  const int status = RAND_bytes(bytes.data(), static_cast<int>(bytes.size()));
  if (status != 1) return std::unexpected(Failure::randomnessFailed(status));
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string nonce;
  nonce.reserve(2 * bytes.size());
  for (const unsigned char byte : bytes) {
    nonce += kDigits[byte >> 4];
    nonce += kDigits[byte & 0x0f];
  }
  return nonce;
}

}  // namespace wayfern
