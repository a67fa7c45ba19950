#pragma once
// The configuration of every private session bus a test starts (dbus-daemon --config-file): a session
// bus on a socket of its own that activates only the services whose files the test itself installs. The
// system's session.conf reads the service files of the machine's packages, so a desktop's file manager,
// its keyring or its file system daemon would start on a test's bus and answer in place of the test's
// own stand-ins.
#include <cerrno>
#include <cstring>
#include <expected>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace platform::testing {

inline constexpr std::string_view kSessionBusConfigurationStart = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
  <!-- A desktop's session bus has these limits: the tests meet the bus the application meets. -->
  <limit name="max_incoming_bytes">1000000000</limit>
  <limit name="max_incoming_unix_fds">250000000</limit>
  <limit name="max_outgoing_bytes">1000000000</limit>
  <limit name="max_outgoing_unix_fds">250000000</limit>
  <limit name="max_message_size">1000000000</limit>
  <limit name="auth_timeout">240000</limit>
  <limit name="pending_fd_timeout">150000</limit>
  <limit name="max_completed_connections">100000</limit>
  <limit name="max_incomplete_connections">10000</limit>
  <limit name="max_connections_per_user">100000</limit>
  <limit name="max_pending_service_starts">10000</limit>
  <limit name="max_names_per_connection">50000</limit>
  <limit name="max_match_rules_per_connection">50000</limit>
  <limit name="max_replies_per_connection">50000</limit>
)";

// The configuration text; the bus reads service files from `serviceDirectories` alone.
inline std::string sessionBusConfiguration(const std::vector<std::filesystem::path>& serviceDirectories) {
  std::string text(kSessionBusConfigurationStart);
  for (const auto& directory : serviceDirectories) {
    text += "  <servicedir>";
    for (const char character : directory.string()) {
      switch (character) {
        case '&': text += "&amp;"; break;
        case '<': text += "&lt;"; break;
        case '>': text += "&gt;"; break;
        default: text += character;
      }
    }
    text += "</servicedir>\n";
  }
  return text + "</busconfig>\n";
}

// Writes the configuration to `<directory>/session-bus.conf` and gives its path.
inline std::expected<std::filesystem::path, std::string> writeSessionBusConfiguration(
    const std::filesystem::path& directory, const std::vector<std::filesystem::path>& serviceDirectories = {}) {
  auto path = directory / "session-bus.conf";
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << sessionBusConfiguration(serviceDirectories);
  file.close();
  if (!file) return std::unexpected("cannot write " + path.string() + ": " + std::strerror(errno));
  return path;
}

}  // namespace platform::testing
