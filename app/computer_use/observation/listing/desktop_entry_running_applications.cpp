#include "app/computer_use/observation/listing/desktop_entry_running_applications.hpp"

#include <algorithm>
#include <vector>

#include "platform/desktop/applications/desktop_application_identity.hpp"

namespace wayfern {

std::optional<ComputerRunningApplicationFacts> DesktopEntryRunningApplications::runningApplication(std::int32_t processID) {
  const auto hints = readApplicationWindowHints(windows_).value_or(std::map<std::int32_t, platform::ApplicationWindowHints>{});
  const auto found = hints.find(processID);
  return runningApplication(processID, found != hints.end() ? found->second : platform::ApplicationWindowHints{});
}

std::optional<ComputerRunningApplicationFacts> DesktopEntryRunningApplications::runningApplication(
    std::int32_t processID, const platform::ApplicationWindowHints& hints) {
  auto identity = platform::desktopApplicationIdentity(processID, hints);
  if (!identity) return std::nullopt;
  auto ownsManagedWindow = hints.ownsManagedWindow;
  if (!ownsManagedWindow) {
    const auto managed = readManagedSpaceWindowNumbers(windows_);
    const std::vector<std::uint32_t> numbers = managed ? std::vector<std::uint32_t>(managed->begin(), managed->end())
                                                       : std::vector<std::uint32_t>{};
    const auto records = managed ? records_.copyWindowRecords(numbers) : std::nullopt;
    ownsManagedWindow = std::ranges::any_of(records.value_or(platform::WindowRecordList{}), [processID](const auto& record) {
      const auto* owner = record.find(platform::window_record_key::ownerPID);
      return owner != nullptr && !owner->isBoolean() && owner->integerValue() == processID;
    });
  }
  return ComputerRunningApplicationFacts{*ownsManagedWindow ? ComputerApplicationActivationPolicy::regular
                                                            : ComputerApplicationActivationPolicy::prohibited,
                                         std::move(identity->bundleIdentifier), std::move(identity->localizedName)};
}

}  // namespace wayfern
