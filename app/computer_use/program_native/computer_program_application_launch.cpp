#include "app/computer_use/program_native/computer_program_application_launch.hpp"

#include <filesystem>
#include <variant>

#include <boost/asio/this_coro.hpp>

namespace wayfern {

namespace {

foundation::Json optionalText(const std::optional<std::string>& text) { return text ? foundation::Json(*text) : foundation::Json(); }

foundation::Json runningApplicationDescription(const ComputerProgramRunningApplication& application) {
  return foundation::JsonObject{{"bundleIdentifier", optionalText(application.bundleIdentifier)},
                         {"displayName", optionalText(application.localizedName)},
                         {"path", optionalText(application.bundlePath)}};
}

ComputerProgramNativeResult launchedApplicationAnswer(const std::string& bundleIdentifier,
                                                      const std::optional<std::string>& displayName,
                                                      const std::optional<std::string>& path, bool wasRunning) {
  ComputerProgramNativeResult result;
  result.value = foundation::JsonObject{{"bundleIdentifier", bundleIdentifier},
                                 {"displayName", optionalText(displayName)},
                                 {"path", optionalText(path)},
                                 {"wasRunning", wasRunning}};
  result.success = true;
  return result;
}

ComputerProgramNativeResult identityFailure(std::string_view code, const std::string& identity) {
  return ComputerProgramNativeResult::failureWithValue(
      foundation::JsonObject{{"error", std::string(code)}, {"identity", identity}, {"decisionRequired", true}});
}

}  // namespace

std::string standardizedIdentityPath(const std::string& identity) {
  std::filesystem::path path(identity);
  if (path.is_relative()) {
    std::error_code error;
    const auto current = std::filesystem::current_path(error);
    path = error ? std::filesystem::path("/") / path : current / path;
  }
  auto text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

namespace {

// The running match, or the installed application to launch, or the answer that ends the call.
using ApplicationLookup = std::variant<ComputerProgramNativeResult, ComputerProgramInstalledApplication>;

ApplicationLookup lookUpApplication(const std::string& identity, ComputerProgramApplications& applications,
                                    std::int32_t ownProcessID) {
  const auto identityPath = standardizedIdentityPath(identity);
  std::vector<ComputerProgramRunningApplication> matches;
  for (auto& application : applications.runningApplications()) {
    const bool matchesIdentity =
        application.bundleIdentifier == identity || application.localizedName == identity ||
        (application.bundlePath && standardizedIdentityPath(*application.bundlePath) == identityPath);
    if (matchesIdentity) matches.push_back(std::move(application));
  }
  if (identity == kComputerProgramOwnBundleIdentifier) return ComputerProgramNativeResult::selfApplicationUnsupported();
  for (const auto& match : matches) {
    if (match.processID == ownProcessID || match.bundleIdentifier == kComputerProgramOwnBundleIdentifier) {
      return ComputerProgramNativeResult::selfApplicationUnsupported();
    }
  }
  if (matches.size() >= 2) {
    foundation::JsonArray descriptions;
    for (const auto& match : matches) descriptions.push_back(runningApplicationDescription(match));
    return ComputerProgramNativeResult::failureWithValue(foundation::JsonObject{{"error", "appSelectionRequired"},
                                                                         {"identity", identity},
                                                                         {"matches", std::move(descriptions)},
                                                                         {"decisionRequired", true}});
  }
  if (matches.size() == 1 && matches.front().bundleIdentifier) {
    const auto& match = matches.front();
    return launchedApplicationAnswer(*match.bundleIdentifier, match.localizedName, match.bundlePath, true);
  }
  // A path names a desktop entry of the application directories and nothing else: a program may not
  // start an arbitrary file it wrote or downloaded.
  auto location = identity.find('/') != std::string::npos ? applications.installedAtPath(identityPath)
                  : [&] {
                      auto byIdentifier = applications.installedByIdentifier(identity);
                      return byIdentifier ? byIdentifier : applications.installedByName(identity);
                    }();
  if (!location) return identityFailure("invalidApp", identity);
  if (location->bundleIdentifier == kComputerProgramOwnBundleIdentifier) {
    return ComputerProgramNativeResult::selfApplicationUnsupported();
  }
  return std::move(*location);
}

}  // namespace

boost::asio::awaitable<ComputerProgramNativeResult> launchComputerProgramApplication(
    const std::string& identity, ComputerProgramApplications& applications, std::int32_t ownProcessID,
    foundation::BlockingExecutor& blocking) {
  auto lookingUp = blocking.run([identity, &applications, ownProcessID] {
    return lookUpApplication(identity, applications, ownProcessID);
  });
  auto lookup = co_await std::move(lookingUp);
  if (auto* answer = std::get_if<ComputerProgramNativeResult>(&lookup)) co_return std::move(*answer);
  const auto location = std::get<ComputerProgramInstalledApplication>(std::move(lookup));
  const auto cancellation = co_await boost::asio::this_coro::cancellation_state;
  if (cancellation.cancelled() != boost::asio::cancellation_type::none) {
    co_return ComputerProgramNativeResult::failure("cancelledBeforeApplicationLaunch");
  }
  auto launching = blocking.run([&applications, location] { return applications.launch(location); });
  const auto launched = co_await std::move(launching);
  if (!launched) {
    co_return ComputerProgramNativeResult::failureWithValue(foundation::JsonObject{{"error", "applicationLaunchFailed"},
                                                                            {"identity", identity},
                                                                            {"cause", launched.error()},
                                                                            {"decisionRequired", true}});
  }
  const auto bundleIdentifier = launched->bundleIdentifier.value_or(location.bundleIdentifier);
  if (bundleIdentifier.empty()) co_return ComputerProgramNativeResult::failure("applicationMetadataUnavailable");
  co_return launchedApplicationAnswer(bundleIdentifier, launched->localizedName, location.path, false);
}

}  // namespace wayfern
