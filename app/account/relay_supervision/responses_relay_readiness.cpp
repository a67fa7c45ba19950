#include "app/account/relay_supervision/responses_relay_readiness.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kLoopbackHost = "127.0.0.1";
constexpr std::string_view kProviderPrefix = "http://127.0.0.1:";
constexpr std::string_view kProviderPath = "/llm/v1";
constexpr std::size_t kReadAreaByteCount = 512;

VadedAppServerFailure invalid(std::string reason) {
  return VadedAppServerFailure::responsesRelayReadinessInvalid(std::move(reason));
}

// A port written as plain decimal digits without a leading zero, in 1...65535.
std::optional<std::uint16_t> canonicalPort(std::string_view digits) {
  if (digits.empty() || digits.size() > 5 || digits.front() == '0') return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value > 65'535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// The port of "http://127.0.0.1:<port>/llm/v1" exactly: no user, password, query or fragment, and no
// other spelling of the host, port or path.
std::optional<std::uint16_t> providerPort(std::string_view url) {
  if (!url.starts_with(kProviderPrefix) || !url.ends_with(kProviderPath)) return std::nullopt;
  if (url.size() < kProviderPrefix.size() + kProviderPath.size()) return std::nullopt;
  return canonicalPort(url.substr(kProviderPrefix.size(), url.size() - kProviderPrefix.size() - kProviderPath.size()));
}

}  // namespace

std::expected<std::string, VadedAppServerFailure> decodeResponsesRelayReadiness(std::string_view line) {
  const auto record = foundation::readJson(line);
  const foundation::Json* protocolVersion = record ? record->find("protocolVersion") : nullptr;
  const std::string* listenAddress = record ? record->findString("listenAddress") : nullptr;
  const std::string* providerBaseURL = record ? record->findString("providerBaseURL") : nullptr;
  if (protocolVersion == nullptr || protocolVersion->ifInteger() == nullptr || listenAddress == nullptr ||
      providerBaseURL == nullptr) {
    return std::unexpected(invalid("JSON decoding failed"));
  }
  const std::string& url = *providerBaseURL;
  const auto port = providerPort(url);
  if (*protocolVersion->ifInteger() != 2 || !port ||
      *listenAddress != std::string(kLoopbackHost) + ":" + std::to_string(*port)) {
    return std::unexpected(invalid("readiness contract mismatch"));
  }
  return url;
}

boost::asio::awaitable<std::expected<std::string, VadedAppServerFailure>> readResponsesRelayReadiness(
    boost::asio::posix::stream_descriptor& output) {
  std::string received;
  std::array<char, kReadAreaByteCount> area{};
  for (;;) {
    const auto [error, count] =
        co_await output.async_read_some(boost::asio::buffer(area), boost::asio::as_tuple(boost::asio::use_awaitable));
    if (error == boost::asio::error::operation_aborted) throw boost::system::system_error(error);
    if (error == boost::asio::error::eof) {
      co_return std::unexpected(VadedAppServerFailure::responsesRelayExited(-1));
    }
    if (error) co_return std::unexpected(invalid("stdout read failed code=" + std::to_string(error.value())));
    received.append(area.data(), count);
    if (received.size() > kResponsesRelayReadinessByteLimit) co_return std::unexpected(invalid("readiness line too large"));
    const auto lineFeed = received.find('\n');
    if (lineFeed == std::string::npos) continue;
    if (lineFeed + 1 != received.size()) co_return std::unexpected(invalid("unexpected stdout after readiness"));
    co_return decodeResponsesRelayReadiness(std::string_view(received).substr(0, lineFeed));
  }
}

}  // namespace wayfern
