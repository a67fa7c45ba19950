#include "app/computer_use/observation/listing/application_window_filter.hpp"

#include <map>
#include <set>

#include "app/computer_use/observation/related_windows/related_window_ax_facts.hpp"

namespace wayfern {
namespace {

using WindowsFailure = ComputerListWindowsFailure;

bool usable(const std::optional<ComputerRunningApplicationFacts>& facts) {
  return facts && facts->activationPolicy != ComputerApplicationActivationPolicy::prohibited;
}

// The window numbers of the process's sheets among the records.
std::set<std::uint32_t> sheetsOf(platform::AccessibilityClient& accessibility, std::int32_t processID,
                                 std::span<const MacOSComputerWindowRecord> records) {
  std::vector<MacOSComputerRelatedWindowListRecord> owned;
  for (const auto& record : records) {
    if (record.processID == processID) {
      owned.push_back({record.windowID, record.processID, record.layer.value_or(0),
                       {record.bounds.x, record.bounds.y, record.bounds.width, record.bounds.height}, record.isOnScreen});
    }
  }
  std::set<std::uint32_t> sheets;
  for (const auto& [windowID, facts] : MacOSComputerRelatedWindowAXFacts::read(accessibility, owned)) {
    if (facts.kind == ComputerRelatedWindowKind::sheet) sheets.insert(windowID);
  }
  return sheets;
}

// What the process's records say of its application; whether it owns a managed window only when the
// managed windows were read.
platform::ApplicationWindowHints hintsOf(std::int32_t processID, std::span<const MacOSComputerWindowRecord> records,
                                       bool includeAuxiliary, const std::set<std::uint32_t>& managed) {
  platform::ApplicationWindowHints hints;
  if (!includeAuxiliary) hints.ownsManagedWindow = false;
  for (const auto& record : records) {
    if (record.processID != processID) continue;
    hints.addWindow(record.applicationID, record.windowClass);
    if (!includeAuxiliary && managed.contains(record.windowID)) hints.ownsManagedWindow = true;
  }
  return hints;
}

}  // namespace

std::expected<std::string, ComputerListWindowsFailure> bundleIdentifierForProcessID(
    ComputerRunningApplicationLookup& applications, std::int32_t processID) {
  const auto facts = applications.runningApplication(processID);
  if (!usable(facts)) return std::unexpected(WindowsFailure{.kind = WindowsFailure::Case::applicationUnavailable, .processID = processID});
  if (!facts->bundleIdentifier || facts->bundleIdentifier->empty()) {
    return std::unexpected(WindowsFailure{.kind = WindowsFailure::Case::applicationMetadataUnavailable, .processID = processID});
  }
  return *facts->bundleIdentifier;
}

std::expected<std::vector<ComputerRunningApplication>, ComputerListApplicationsFailure> runningApplicationRecords(
    ComputerRunningApplicationLookup& applications, std::span<const std::int32_t> processIDs,
    const std::map<std::int32_t, platform::ApplicationWindowHints>* hints) {
  std::vector<ComputerRunningApplication> records;
  for (const auto processID : processIDs) {
    const auto known = hints != nullptr ? hints->find(processID) : std::map<std::int32_t, platform::ApplicationWindowHints>::const_iterator{};
    const auto facts = hints == nullptr        ? applications.runningApplication(processID)
                       : known != hints->end() ? applications.runningApplication(processID, known->second)
                                               : applications.runningApplication(processID, platform::ApplicationWindowHints{});
    if (!usable(facts)) continue;
    if (!facts->localizedName || facts->localizedName->empty() || !facts->bundleIdentifier || facts->bundleIdentifier->empty()) {
      return std::unexpected(ComputerListApplicationsFailure{
          .kind = ComputerListApplicationsFailure::Case::applicationMetadataUnavailable, .processID = processID});
    }
    records.push_back({*facts->localizedName, *facts->bundleIdentifier, processID});
  }
  return records;
}

std::expected<std::vector<ComputerListedWindow>, ComputerListWindowsFailure> readApplicationWindows(
    const ComputerApplicationWindowFilterContext& context, const std::optional<std::string>& expectedBundleIdentifier,
    std::optional<std::int32_t> processID, bool includeAuxiliary, std::span<const MacOSComputerWindowRecord> records) {
  std::set<std::uint32_t> managed;
  if (!includeAuxiliary) {
    auto numbers = readManagedSpaceWindowNumbers(context.windows);
    if (!numbers) return std::unexpected(WindowsFailure{.kind = WindowsFailure::Case::windowClassificationUnavailable});
    managed = std::move(*numbers);
  }
  std::map<std::int32_t, std::string> identities;
  std::set<std::int32_t> unusable;
  std::map<std::int32_t, std::set<std::uint32_t>> sheets;
  if (processID) {
    auto identity = bundleIdentifierForProcessID(context.applications, *processID);
    if (!identity) return std::unexpected(identity.error());
    if (expectedBundleIdentifier && *expectedBundleIdentifier != *identity) {
      return std::unexpected(WindowsFailure{.kind = WindowsFailure::Case::applicationIdentityMismatch, .processID = *processID});
    }
    identities.emplace(*processID, std::move(*identity));
  }
  std::vector<ComputerListedWindow> kept;
  for (const auto& record : records) {
    const auto owner = record.processID;
    auto known = identities.find(owner);
    if (known == identities.end()) {
      if (unusable.contains(owner)) continue;
      const auto facts = context.applications.runningApplication(owner, hintsOf(owner, records, includeAuxiliary, managed));
      if (!usable(facts) || !facts->bundleIdentifier || facts->bundleIdentifier->empty()) {
        unusable.insert(owner);
        continue;
      }
      known = identities.emplace(owner, *facts->bundleIdentifier).first;
    }
    if (expectedBundleIdentifier && known->second != *expectedBundleIdentifier) continue;
    bool keep = includeAuxiliary || managed.contains(record.windowID);
    if (!keep && owner != context.ownProcessID) {
      auto ownSheets = sheets.find(owner);
      if (ownSheets == sheets.end()) ownSheets = sheets.emplace(owner, sheetsOf(context.accessibility, owner, records)).first;
      keep = ownSheets->second.contains(record.windowID);
    }
    if (!keep) continue;
    kept.push_back({record.windowID, known->second, owner, record.title, record.bounds, record.isOnScreen});
  }
  return kept;
}

}  // namespace wayfern
