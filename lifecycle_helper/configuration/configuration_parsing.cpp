#include "lifecycle_helper/configuration/configuration_parsing.hpp"

#include <array>
#include <charconv>
#include <map>

#include "foundation/files/unix_socket_address.hpp"
#include "libs/lifecycle_protocol/lifecycle_texts.hpp"

namespace lifecycle_helper {
namespace {

using lifecycle_protocol::failed;

constexpr std::size_t kArgumentCount = 9;
constexpr std::int64_t kShortestTimeout = 100;
constexpr std::int64_t kLongestTimeout = 60'000;
constexpr std::size_t kNonceLength = 64;
constexpr std::string_view kArgumentsInvalid = "argumentsInvalid";
constexpr std::string_view kConfigurationInvalid = "configurationInvalid";

struct ModeName {
  std::string_view name;
  HelperMode mode;
};
constexpr std::array<ModeName, 4> kModes = {{{"serve", HelperMode::serve},
                                             {"deliver", HelperMode::deliver},
                                             {"deliver-session", HelperMode::deliverSession},
                                             {"process-guard", HelperMode::processGuard}}};

std::optional<HelperMode> modeNamed(std::string_view name) {
  for (const auto& [modeText, mode] : kModes) {
    if (modeText == name) return mode;
  }
  return std::nullopt;
}

// An optional sign and one or more decimal digits within 64 signed bits ("+250" and "0250" are 250).
std::optional<std::int64_t> decimalInteger(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '+' || negative)) text.remove_prefix(1);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  // Read with the sign so that the most negative value still fits.
  const std::string signedText = (negative ? "-" : "") + std::string(text);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
  if (error != std::errc() || end != signedText.data() + signedText.size()) return std::nullopt;
  return value;
}

}  // namespace

bool isAcceptedHelperPath(std::string_view path) {
  if (!path.starts_with('/') || path.ends_with('/') || !foundation::canAddressUnixSocket(path)) return false;
  if (path.find('\0') != std::string_view::npos || path.find("//") != std::string_view::npos) return false;
  for (std::size_t start = 1; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view component = path.substr(start, end - start);
    if (component == "." || component == "..") return false;
    start = end + 1;
  }
  return true;
}

lifecycle_protocol::Result<Configuration> parseConfiguration(std::span<const std::string_view> arguments,
                                                             const EnvironmentLookup& environment) {
  if (arguments.empty()) return failed(kArgumentsInvalid);
  const auto mode = modeNamed(arguments[0]);
  if (!mode || arguments.size() != kArgumentCount) return failed(kArgumentsInvalid);
  std::map<std::string_view, std::string_view, std::less<>> options;
  for (std::size_t index = 1; index < kArgumentCount; index += 2) {
    if (!options.emplace(arguments[index], arguments[index + 1]).second) return failed(kArgumentsInvalid);
  }

  const std::string_view pathOption = *mode == HelperMode::deliverSession ? "--root" : "--socket";
  for (const std::string_view name :
       {pathOption, std::string_view("--generation"), std::string_view("--trust"), std::string_view("--timeout-ms")}) {
    if (!options.contains(name)) return failed(kConfigurationInvalid);
  }
  const std::string_view path = options.at(pathOption);
  const std::string_view generation = options.at("--generation");
  const std::string_view trust = options.at("--trust");
  const auto timeout = decimalInteger(options.at("--timeout-ms"));
  if (!isAcceptedHelperPath(path) || !lifecycle_protocol::isCanonicalUUIDText(generation) ||
      (trust != "signed" && trust != "adhoc") || !timeout || *timeout < kShortestTimeout ||
      *timeout > kLongestTimeout) {
    return failed(kConfigurationInvalid);
  }

  const auto nonce = environment(*mode == HelperMode::processGuard ? "CORVANE_TALVO_PROCESS_LIFECYCLE_NONCE"
                                                                   : "CORVANE_TALVO_LIFECYCLE_NONCE");
  if (!nonce || nonce->size() != kNonceLength || !lifecycle_protocol::isLowercaseHexText(*nonce)) {
    return failed(kConfigurationInvalid);
  }
  return Configuration{*mode,
                       std::string(path),
                       std::string(generation),
                       *nonce,
                       trust == "adhoc" ? TrustMode::adhoc : TrustMode::release,
                       *timeout};
}

}  // namespace lifecycle_helper
