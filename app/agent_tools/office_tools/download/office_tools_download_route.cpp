#include "app/agent_tools/office_tools/download/office_tools_download_route.hpp"

#include <filesystem>
#include <regex>

namespace wayfern {

namespace {

// A port is 1 to 65535; the address is loopback, so the entry can only reach this machine.
bool goesToLoopback(const std::string& entry) {
  static const std::regex form(R"([A-Za-z0-9.-]+:([0-9]{1,5}):(?:127(?:\.[0-9]{1,3}){3}|\[::1\]):([0-9]{1,5}))");
  std::smatch match;
  if (!std::regex_match(entry, match, form)) return false;
  for (const std::size_t group : {1u, 2u}) {
    const unsigned long port = std::stoul(match[group].str());
    if (port == 0 || port > 65535) return false;
  }
  return true;
}

}  // namespace

std::expected<platform::http::HttpClientProfile, std::string> officeToolsDownloadProfile(
    const platform::Environment& environment, bool honoured) {
  platform::http::HttpClientProfile profile;
  if (!honoured) return profile;
  if (const auto entry = environment.value(kOfficeToolsTestConnectToVariable)) {
    if (!goesToLoopback(*entry)) {
      return std::unexpected(std::string(kOfficeToolsTestConnectToVariable) +
                             " must be \"host:port:address:port\" with a loopback address, not \"" + *entry + "\"");
    }
    profile.connectTo.push_back(*entry);
  }
  if (const auto file = environment.value(kOfficeToolsTestCertificateAuthorityVariable)) {
    std::error_code error;
    if (!std::filesystem::path(*file).is_absolute() || !std::filesystem::is_regular_file(*file, error)) {
      return std::unexpected(std::string(kOfficeToolsTestCertificateAuthorityVariable) +
                             " must name an existing file by its absolute path, not \"" + *file + "\"");
    }
    profile.trust.certificateAuthorityFile = *file;
  }
  return profile;
}

}  // namespace wayfern
