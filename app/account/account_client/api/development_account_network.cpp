#include "app/account/account_client/api/development_account_network.hpp"

#include <filesystem>
#include <regex>

#include "platform/environment.hpp"

namespace wayfern {

namespace {

bool isPort(const std::string& text) {
  if (text.empty() || text.size() > 5) return false;
  const unsigned long value = std::stoul(text);
  return value >= 1 && value <= 65535;
}

std::expected<std::string, std::string> connectToEntry(const std::string& value) {
  static const std::regex entry(R"(([A-Za-z0-9.-]+):([0-9]+):(127\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}|\[::1\]):([0-9]+))");
  std::smatch parts;
  if (!std::regex_match(value, parts, entry) || !isPort(parts[2].str()) || !isPort(parts[4].str())) {
    return std::unexpected(std::string(kDevelopmentAccountConnectToVariable) +
                           " must be \"host:port:address:port\" with a loopback address (127.x.x.x or [::1]), not \"" +
                           value + "\"");
  }
  return value;
}

std::expected<std::string, std::string> certificateAuthorityFile(const std::string& value) {
  const std::filesystem::path path(value);
  std::error_code error;
  if (!path.is_absolute() || !std::filesystem::is_regular_file(path, error)) {
    return std::unexpected(std::string(kDevelopmentAccountCertificateAuthorityVariable) +
                           " must name an existing file by its absolute path, not \"" + value + "\"");
  }
  return value;
}

}  // namespace

bool developmentAccountNetworkHonoured() {
#ifdef CT_HONOUR_DEVELOPMENT_ACCOUNT_NETWORK
  return true;
#else
  return false;
#endif
}

std::expected<std::optional<CorvaneURLSessionConfiguration>, std::string> developmentAccountNetwork(
    const platform::Environment& environment, bool honoured) {
  if (!honoured) return std::nullopt;
  const auto connectTo = environment.value(kDevelopmentAccountConnectToVariable);
  const auto authority = environment.value(kDevelopmentAccountCertificateAuthorityVariable);
  if (!connectTo && !authority) return std::nullopt;
  CorvaneURLSessionConfiguration configuration;
  if (connectTo) {
    auto entry = connectToEntry(*connectTo);
    if (!entry) return std::unexpected(entry.error());
    configuration.connectTo.push_back(std::move(*entry));
  }
  if (authority) {
    auto file = certificateAuthorityFile(*authority);
    if (!file) return std::unexpected(file.error());
    configuration.certificateAuthorityFile = std::move(*file);
  }
  return configuration;
}

std::shared_ptr<CorvaneURLSession> accountSession(const platform::Environment& environment,
                                                  std::shared_ptr<platform::http::HttpTransferThread> transfers) {
  const auto asked = developmentAccountNetwork(environment);
  auto configuration = asked && *asked ? **asked : CorvaneURLSessionConfiguration{};
  configuration.transfers = std::move(transfers);
  return std::make_shared<CorvaneURLSession>(std::move(configuration));
}

}  // namespace wayfern
