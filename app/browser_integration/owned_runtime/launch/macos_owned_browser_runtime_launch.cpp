#include "app/browser_integration/owned_runtime/launch/macos_owned_browser_runtime_launch.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "app/browser_integration/owned_runtime/launch/generation_directory.hpp"
#include "app/browser_integration/owned_runtime/launch/random_bytes.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"
#include "platform/application_locations.hpp"
#include "platform/sanitizer_environment.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using Launch = MacOSOwnedBrowserRuntimeLaunch;

constexpr std::string_view kServerKey = "mcp_servers.corvane_talvo_browser.";

std::unexpected<OwnedBrowserRuntimeFailure> failure(std::string code) {
  return std::unexpected(OwnedBrowserRuntimeFailure{std::move(code)});
}

std::optional<Launch::NonceBytes> kernelRandomBytes() {
  Launch::NonceBytes bytes{};
  if (!fillWithRandomBytes(bytes)) return std::nullopt;
  return bytes;
}

// Compact JSON, "/" as it is; nothing when the text would not be valid UTF-8.
std::optional<std::string> encodeConfigurationValue(foundation::Json value) {
  auto text = foundation::writeJson(value);
  if (!text || !foundation::text::isValidUTF8(*text)) return std::nullopt;
  return std::move(*text);
}

std::optional<std::string> encodeConfigurationString(const std::string& text) {
  if (!foundation::text::isValidUTF8(text)) return std::nullopt;
  return encodeConfigurationValue(foundation::Json(text));
}

std::optional<std::string> encodeConfigurationStringArray(const std::vector<std::string>& texts) {
  foundation::JsonArray array;
  for (const auto& text : texts) {
    if (!foundation::text::isValidUTF8(text)) return std::nullopt;
    array.emplace_back(text);
  }
  return encodeConfigurationValue(foundation::Json(std::move(array)));
}

}  // namespace

const std::vector<std::string> kOwnedBrowserSessionVariables{
    "DISPLAY",         "XAUTHORITY",     "XDG_RUNTIME_DIR",          "XDG_DATA_HOME",
    "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "DBUS_SESSION_BUS_ADDRESS",
};

const std::vector<std::string> kOwnedBrowserPassThroughVariables = [] {
  std::vector<std::string> names{
      "HOME",
      "VADED_HOME",
      "CORVANE_TALVO_LIFECYCLE_NONCE",
      "CORVANE_TALVO_PROCESS_LIFECYCLE_SOCKET",
      "CORVANE_TALVO_PROCESS_LIFECYCLE_NONCE",
      "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_SOCKET",
      "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_NONCE",
      "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_RUNTIME_GENERATION",
      "CORVANE_TALVO_BROWSER_TURN_SOURCE_SOCKET",
      "CORVANE_TALVO_BROWSER_TURN_SOURCE_HOST_NONCE",
  };
  names.insert(names.end(), kOwnedBrowserSessionVariables.begin(), kOwnedBrowserSessionVariables.end());
  return names;
}();

Launch::MacOSOwnedBrowserRuntimeLaunch(OwnedRuntimeLaunchArtifacts artifacts, fs::path rootURL,
                                       foundation::Uuid generation, std::string lifecycleNonce, std::int32_t rootDevice,
                                       std::uint64_t rootInode, std::string teamIdentifier,
                                       std::string serviceEnvironment)
    : artifacts_(std::move(artifacts)),
      rootURL_(std::move(rootURL)),
      generation_(generation),
      lifecycleNonce_(std::move(lifecycleNonce)),
      rootDevice_(rootDevice),
      rootInode_(rootInode),
      teamIdentifier_(std::move(teamIdentifier)),
      serviceEnvironment_(std::move(serviceEnvironment)) {}

Launch::Result<Launch> Launch::prepare(OwnedRuntimeLaunchArtifacts artifacts,
                                       const platform::ApplicationLocations& locations, Settings settings) {
  const auto temporaryRoot = locations.privateTemporaryRoot();
  if (!temporaryRoot) {
    return failure(temporaryRoot.error().kind == platform::LocationFailure::Kind::creationFailed
                       ? "temporaryRootCreationFailed"
                       : "temporaryRootInvalid");
  }
  const auto root = makeGenerationDirectory(*temporaryRoot);
  if (!root) return failure("generationDirectoryCreationFailed");
  const fs::path sessions = *root / "sessions";
  const fs::path groups = *root / "groups";
  // Clean-up results are ignored: the failure reported is the step's.
  if (::mkdir(sessions.c_str(), 0700) != 0) {
    ::rmdir(root->c_str());
    return failure("sessionDirectoryCreationFailed");
  }
  if (::mkdir(groups.c_str(), 0700) != 0) {
    ::rmdir(sessions.c_str());
    ::rmdir(root->c_str());
    return failure("groupDirectoryCreationFailed");
  }
  const auto random = settings.random ? settings.random() : kernelRandomBytes();
  if (!random) {
    ::rmdir(groups.c_str());
    ::rmdir(sessions.c_str());
    ::rmdir(root->c_str());
    return failure("nonceGenerationFailed");
  }
  struct stat status {};
  if (::lstat(root->c_str(), &status) != 0) return failure("generationDirectoryInspectionFailed");
  const FileIdentity identity = FileIdentity::of(status);
  return Launch(std::move(artifacts), *root, foundation::Uuid::random(), foundation::lowercaseHex(*random),
                identity.device, identity.inode, std::move(settings.teamIdentifier),
                std::move(settings.serviceEnvironment));
}

Launch::Result<void> Launch::removeGenerationDirectory() const {
  const auto same = isSameGenerationDirectory(rootURL_, {rootDevice_, rootInode_});
  if (!same) {
    if (same.error() == ENOENT) return {};
    return failure("generationDirectoryIdentityChanged");
  }
  if (!*same) return failure("generationDirectoryIdentityChanged");
  // remove_all removes symbolic links inside, never what they point to.
  std::error_code error;
  fs::remove_all(rootURL_, error);
  if (error) return failure("generationDirectoryRemovalFailed");
  return {};
}

std::string Launch::stopHookCommand() const {
  const std::vector<std::string> words{artifacts_.lifecycle.executableURL.string(),
                                       "deliver-session",
                                       "--root",
                                       rootURL_.string(),
                                       "--generation",
                                       generation_.lowercaseText(),
                                       "--trust",
                                       "signed",
                                       "--timeout-ms",
                                       "10000"};
  std::string line;
  for (const auto& word : words) {
    if (!line.empty()) line += ' ';
    line += shellQuotedWord(word);
  }
  return line;
}

Launch::Result<std::map<std::string, std::string>> Launch::brokerEnvironment(
    const MacOSOwnedBrowserBrokerBinding& binding) const {
  if (binding.generation != generation_.lowercaseText()) return failure("brokerGenerationMismatch");
  return std::map<std::string, std::string>{
      {"CORVANE_TALVO_BROWSER_CONNECTION_BROKER_SOCKET", binding.socketPath},
      {"CORVANE_TALVO_BROWSER_CONNECTION_BROKER_NONCE", binding.nonce},
      {"CORVANE_TALVO_BROWSER_CONNECTION_BROKER_RUNTIME_GENERATION", binding.generation},
      {"CORVANE_TALVO_LIFECYCLE_NONCE", lifecycleNonce_},
  };
}

std::map<std::string, std::string> Launch::toolServerEnvironment() const {
  const fs::path owned = artifacts_.mainJS.executableURL.parent_path().parent_path();
  std::map<std::string, std::string> environment{
      {"BROWSER_USE_AVAILABLE_BACKENDS", "chrome"},
      {"CORVANE_TALVO_BROWSER_API_KIND", "owned"},
      {"CORVANE_TALVO_BROWSER_BACKEND_KIND", "corvane-operator"},
      {"CORVANE_TALVO_BROWSER_BACKEND_MODULE", (owned / "Backend" / "corvane-operator-backend.mjs").string()},
      {"CORVANE_TALVO_BROWSER_BROKER_OWNERSHIP", "runtime-generation"},
      {"CORVANE_TALVO_BROWSER_LIFECYCLE_DELIVERY", "command-hook"},
      {"CORVANE_TALVO_BROWSER_RETAINED_FILE_CHOOSERS", "1"},
      {"CORVANE_TALVO_BROWSER_SESSION_GROUP_STORAGE", "1"},
      {"CORVANE_TALVO_BROWSER_SESSION_GROUP_DIRECTORY", (rootURL_ / "groups").string()},
      {"CORVANE_TALVO_LIFECYCLE_REGISTRY_ROOT", rootURL_.string()},
      {"CORVANE_TALVO_LIFECYCLE_GENERATION", generation_.lowercaseText()},
      {"CORVANE_TALVO_LIFECYCLE_HELPER_PATH", artifacts_.lifecycle.executableURL.string()},
      {"CORVANE_TALVO_LIFECYCLE_HELPER_SHA256", artifacts_.lifecycle.sha256},
      {"CORVANE_TALVO_LIFECYCLE_TRUST", "signed"},
      {"CORVANE_TALVO_OWNED_BROWSER_WORKER_PATH", artifacts_.worker.executableURL.string()},
      {"CORVANE_TALVO_OWNED_BROWSER_WORKER_SHA256", artifacts_.worker.sha256},
      {"CORVANE_TALVO_BROWSER_PROVIDER_PATH", artifacts_.provider.executableURL.string()},
      {"CORVANE_TALVO_BROWSER_PROVIDER_SHA256", artifacts_.provider.sha256},
      {"CORVANE_TALVO_BROWSER_PROVIDER_IDENTIFIER", "ai.corvane.talvo.browser-program-provider"},
      {"CORVANE_TALVO_BROWSER_PROVIDER_TEAM_IDENTIFIER", teamIdentifier_},
      {"CORVANE_TALVO_BROWSER_PROVIDER_DESIGNATED_REQUIREMENT", artifacts_.providerDesignatedRequirement},
  };
  if (!serviceEnvironment_.empty()) {
    environment.emplace("CORVANE_TALVO_BROWSER_SERVICE_ENVIRONMENT", serviceEnvironment_);
  }
  return environment;
}

Launch::Result<std::vector<std::string>> Launch::configurationOverrides(
    const MacOSOwnedBrowserBrokerBinding& binding) const {
  // Only the check: the broker values and nonces reach the tool server through env_vars, never here.
  if (const auto checked = brokerEnvironment(binding); !checked) return std::unexpected(checked.error());
  const std::string key(kServerKey);
  const fs::path owned = artifacts_.mainJS.executableURL.parent_path().parent_path();
  const auto command = encodeConfigurationString(artifacts_.node.executableURL.string());
  const auto arguments = encodeConfigurationStringArray({artifacts_.mainJS.executableURL.string()});
  const auto directory = encodeConfigurationString(owned.string());
  const auto passThrough = encodeConfigurationStringArray(kOwnedBrowserPassThroughVariables);
  const auto hook = encodeConfigurationString(stopHookCommand());
  if (!command || !arguments || !directory || !passThrough || !hook) return failure("configurationEncodingFailed");
  std::vector<std::string> overrides{
      key + "command=" + *command,
      key + "args=" + *arguments,
      key + "cwd=" + *directory,
      key + "env_vars=" + *passThrough,
      key + "enabled_tools=[\"run_browser\"]",
      key + "startup_timeout_sec=30",
      key + "tool_timeout_sec=3600",
      key + "tools.run_browser.approval_mode=\"auto\"",
      "hooks.Stop=[{hooks=[{type=\"command\",async=false,timeout=15,command=" + *hook + "}]}]",
  };
  const auto addVariable = [&](const std::string& name, const std::string& value) {
    const auto encoded = encodeConfigurationString(value);
    if (encoded) overrides.push_back(key + "env." + name + "=" + *encoded);
    return encoded.has_value();
  };
  for (const auto& [name, value] : toolServerEnvironment()) {
    if (!addVariable(name, value)) return failure("configurationEncodingFailed");
  }
  // A sanitized build's server, provider and worker read the same sanitizer settings; other builds add none.
  for (const auto& entry : platform::withSanitizerEnvironment({})) {
    const auto separator = entry.find('=');
    if (!addVariable(entry.substr(0, separator), entry.substr(separator + 1))) {
      return failure("configurationEncodingFailed");
    }
  }
  return overrides;
}

std::string shellQuotedWord(const std::string& word) {
  std::string quoted = "'";
  for (const char character : word) {
    if (character == '\'') {
      quoted += "'\"'\"'";
    } else {
      quoted += character;
    }
  }
  return quoted + "'";
}

}  // namespace wayfern
