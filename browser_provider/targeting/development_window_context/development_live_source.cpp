#include "browser_provider/targeting/development_window_context/development_live_source.hpp"

#include <limits>

#include "platform/desktop/applications/desktop_application_identity.hpp"
#include "platform/desktop/window_inventory_queries.hpp"
#include "platform/process_instance_identity.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserDevelopmentWindowContextFailure;
namespace key = platform::window_record_key;

std::optional<std::int64_t> integerMember(const platform::RecordValue& record, std::string_view name) {
  return platform::exactIntegerWithin(record.find(name), std::numeric_limits<std::int64_t>::min(),
                                      std::numeric_limits<std::int64_t>::max());
}

std::optional<double> numberMember(const platform::RecordValue& record, std::string_view name) {
  const auto* member = record.find(name);
  return member ? member->numberValue() : std::nullopt;
}

}  // namespace

std::optional<platform::RecordValue> BrowserDevelopmentLiveDesktop::windowList() const {
  return windows_.copyWindowListDescriptions(true);
}

std::optional<BrowserDevelopmentRunningApplication> BrowserDevelopmentLiveDesktop::runningApplication(
    std::int32_t processID) const {
  const auto start = platform::readProcessInstanceIdentity(processID);
  if (!start) return std::nullopt;
  const auto identity = platform::desktopApplicationIdentity(processID, windows_);
  if (!identity) return std::nullopt;
  constexpr double kMicrosecondsPerSecond = 1'000'000.0;
  const double launch =
      static_cast<double>(start->startSeconds) + static_cast<double>(start->startMicroseconds) / kMicrosecondsPerSecond;
  return BrowserDevelopmentRunningApplication{identity->bundleIdentifier, identity->localizedName, launch};
}

std::expected<platform::RecordValue, Failure> BrowserDevelopmentLiveDesktop::readLiveWindow(
    std::uint32_t windowID, std::optional<std::int32_t> expectedOwner) const {
  const auto list = windowList();
  const auto* records = list ? list->arrayValue() : nullptr;
  if (!records) return std::unexpected(Failure::of("sourceWindowUnavailable"));
  const platform::RecordValue* found = nullptr;
  for (const auto& record : *records) {
    if (!record.dictionaryValue()) return std::unexpected(Failure::of("sourceWindowUnavailable"));
    if (integerMember(record, key::windowNumber) != std::optional<std::int64_t>(windowID)) continue;
    if (found) return std::unexpected(Failure::of("sourceWindowUnavailable"));
    found = &record;
  }
  if (!found) return std::unexpected(Failure::of("sourceWindowUnavailable"));
  if (expectedOwner && integerMember(*found, key::ownerPID) != std::optional<std::int64_t>(*expectedOwner)) {
    return std::unexpected(Failure::of("sourceWindowOwnerChanged"));
  }
  const auto layer = integerMember(*found, key::layer);
  const auto onScreen = numberMember(*found, key::isOnScreen);
  const auto alpha = numberMember(*found, key::alpha);
  if (layer != std::optional<std::int64_t>(0) || !onScreen || *onScreen == 0 || !alpha || !(*alpha > 0)) {
    return std::unexpected(Failure::of("sourceWindowIneligible"));
  }
  return *found;
}

std::expected<void, Failure> BrowserDevelopmentLiveDesktop::validateLiveSource(
    const BrowserDevelopmentWindowBinding& binding) const {
  if (auto window = readLiveWindow(binding.windowID, binding.processID); !window) {
    return std::unexpected(window.error());
  }
  const auto application = runningApplication(binding.processID);
  if (!application || application->bundleIdentifier != binding.bundleIdentifier ||
      application->launchTime != binding.processLaunchTime) {
    return std::unexpected(Failure::of("sourceProcessIdentityChanged"));
  }
  return {};
}

}  // namespace browser_provider
