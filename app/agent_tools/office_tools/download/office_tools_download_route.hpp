#pragma once
// The client profile the archive's download starts from. A release uses the default one. A test build
// (the same builds that honour the release settings' override) also takes, from the environment, a
// connect-to entry that sends the download origin's name to a loopback port and a certificate authority
// to trust there, so that tests and `./dev run` fetch the stand-in package from the download host
// stand-in under the build's own download address.
#include <expected>
#include <string>
#include <string_view>

#include "app/agent_tools/office_tools/vocabulary/office_tools_release_settings.hpp"
#include "platform/environment.hpp"
#include "platform/http/http_transfer_request.hpp"

namespace wayfern {

// "host:port:127.x.x.x:port" (or "[::1]" as the address).
inline constexpr std::string_view kOfficeToolsTestConnectToVariable = "CORVANE_TALVO_TEST_OFFICE_TOOLS_CONNECT_TO";
// The absolute path of a PEM certificate authority file, trusted instead of the system's.
inline constexpr std::string_view kOfficeToolsTestCertificateAuthorityVariable =
    "CORVANE_TALVO_TEST_OFFICE_TOOLS_CA_FILE";

// Fails, naming the variable, for an entry that does not go to a loopback address or an authority file
// that is not an existing file named by its absolute path. `honoured` false: the default profile.
std::expected<platform::http::HttpClientProfile, std::string> officeToolsDownloadProfile(
    const platform::Environment& environment = platform::Environment::process(),
    bool honoured = officeToolsReleaseSettingsOverridable());

}  // namespace wayfern
