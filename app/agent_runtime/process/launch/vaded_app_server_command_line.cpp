#include "app/agent_runtime/process/launch/vaded_app_server_command_line.hpp"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "foundation/json/json_text.hpp"
#include "foundation/text/errno_text.hpp"

namespace wayfern {
namespace {

constexpr std::array kFixedArguments{"--listen", "stdio://", "--session-source", "app-server", "--strict-config"};
constexpr std::string_view kLoopbackHosts = "127.0.0.1,localhost,::1";
constexpr std::string_view kSystemPath = ":/usr/bin:/bin:/usr/sbin:/sbin";

void appendOverrides(std::vector<std::string>& arguments, const std::vector<std::string>& overrides) {
  for (const auto& entry : overrides) {
    arguments.emplace_back("-c");
    arguments.push_back(entry);
  }
}

}  // namespace

std::vector<std::string> relayConfigOverrides(std::string_view relayBaseURL) {
  // One JSON string encoder for every quoted value, so control characters are escaped too. Writing a
  // string cannot fail.
  const std::string quotedURL = writeJson(foundation::Json(relayBaseURL)).value();
  return {
      "model_providers.corvane.base_url=" + quotedURL,
      R"(web_search="disabled")",
      R"(model_providers.corvane.http_headers.X-Corvane-Talvo-Model-Service="corvane")",
  };
}

std::vector<std::string> vadedAppServerArguments(const std::vector<std::string>& sessionConfigOverrides,
                                                 const std::optional<std::string>& responsesRelayProviderBaseURL,
                                                 const std::vector<std::string>& ownedBrowserOverrides) {
  std::vector<std::string> arguments;
  appendOverrides(arguments, sessionConfigOverrides);
  if (responsesRelayProviderBaseURL) appendOverrides(arguments, relayConfigOverrides(*responsesRelayProviderBaseURL));
  appendOverrides(arguments, ownedBrowserOverrides);
  arguments.insert(arguments.end(), kFixedArguments.begin(), kFixedArguments.end());
  return arguments;
}

VadedAppServerEnvironment vadedAppServerLaunchEnvironment(const VadedAppServerEnvironmentInputs& inputs) {
  VadedAppServerEnvironment environment{
      {"VADED_HOME", inputs.vadedHome.string()},
      {"VADED_CODE_MODE_HOST_PATH", inputs.codeModeHost.string()},
      {"HOME", inputs.userHome},
      {"LANG", "en_US.UTF-8"},
      {"NO_PROXY", std::string(kLoopbackHosts)},
      {"no_proxy", std::string(kLoopbackHosts)},
      {"PATH", (inputs.packageRoot / "vaded-path").string() + std::string(kSystemPath)},
  };
  for (const auto& [name, value] : inputs.ownedBrowserEnvironment) environment.insert_or_assign(name, value);
  return environment;
}

std::vector<std::string> environmentEntries(const VadedAppServerEnvironment& environment) {
  std::vector<std::string> entries;
  entries.reserve(environment.size());
  for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
  return entries;
}

std::expected<std::string, std::string> userHomeDirectory() {
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16'384);
  passwd entry{};
  passwd* found = nullptr;
  int error = 0;
  while ((error = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (error != 0) return std::unexpected("cannot read the user database: " + foundation::errnoText(error));
  if (found == nullptr || found->pw_dir == nullptr) {
    return std::unexpected("the user database has no entry for user " + std::to_string(::geteuid()));
  }
  return std::string(found->pw_dir);
}

}  // namespace wayfern
