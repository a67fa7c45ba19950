#include "app/computer_use/observation/inventory/action_window_inventory_executor.hpp"

#include <map>
#include <unordered_set>
#include <utility>

#include <boost/asio/this_coro.hpp>

#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {

namespace {

ComputerActionWindowInventoryFailure enumerationFailure(ComputerListWindowsFailure failure) {
  return ComputerActionWindowInventoryFailure{std::move(failure)};
}

}  // namespace

ComputerActionWindowInventory MacOSComputerActionWindowInventoryExecutor::select(
    const std::vector<MacOSComputerWindowRecord>& records, const std::unordered_set<std::uint32_t>& managed,
    std::int32_t processID) {
  ComputerActionWindowInventory inventory;
  for (const auto& record : records) {
    if (record.processID != processID && !managed.contains(record.windowID)) continue;
    inventory.windows.push_back({{record.windowID, record.processID}, record.bounds, record.isOnScreen, record.layer});
  }
  return inventory;
}

boost::asio::awaitable<ComputerActionWindowInventoryResult> MacOSComputerActionWindowInventoryExecutor::inventory(
    std::int32_t processID) {
  const auto cancellation = co_await boost::asio::this_coro::cancellation_state;
  if (foundation::isCancelled(cancellation)) co_return std::unexpected(ComputerActionWindowInventoryFailure{});
  auto reading = blocking_.run([&lists = lists_, processID]() -> ComputerActionWindowInventoryResult {
    auto records = lists.listWindows(true);
    if (!records) return std::unexpected(enumerationFailure(records.error()));
    auto managed = lists.managedWindowNumbers();
    if (!managed) return std::unexpected(enumerationFailure(managed.error()));
    return select(*records, *managed, processID);
  });
  auto result = co_await std::move(reading);
  if (foundation::isCancelled(cancellation)) co_return std::unexpected(ComputerActionWindowInventoryFailure{});
  co_return result;
}

boost::asio::awaitable<ComputerActionWindowMetadataResult> MacOSComputerActionWindowInventoryExecutor::metadata(
    std::vector<WindowIdentity> identities) {
  const auto cancellation = co_await boost::asio::this_coro::cancellation_state;
  if (foundation::isCancelled(cancellation)) co_return std::unexpected(ComputerActionWindowInventoryFailure{});
  std::unordered_set<WindowIdentity> requested(identities.begin(), identities.end());
  if (requested.empty()) co_return std::vector<ComputerActionWindowMetadata>{};
  auto reading = blocking_.run([&lists = lists_, requested = std::move(requested)]() -> ComputerActionWindowMetadataResult {
    auto records = lists.listWindows(false);
    if (!records) return std::unexpected(enumerationFailure(records.error()));
    // Each application once, however many of its windows are asked for.
    std::map<std::int32_t, std::optional<ComputerActionApplicationFacts>> applications;
    for (const auto& identity : requested) applications.try_emplace(identity.processID);
    for (auto& [processID, facts] : applications) facts = lists.runningApplication(processID);
    std::vector<ComputerActionWindowMetadata> metadata;
    for (const auto& record : *records) {
      const WindowIdentity identity{record.windowID, record.processID};
      if (!requested.contains(identity)) continue;
      const auto& facts = applications.at(record.processID);
      metadata.push_back({identity, facts ? facts->localizedName : std::nullopt,
                          facts ? facts->bundleIdentifier : std::nullopt, record.title, record.bounds, record.isOnScreen});
    }
    return metadata;
  });
  auto result = co_await std::move(reading);
  if (foundation::isCancelled(cancellation)) co_return std::unexpected(ComputerActionWindowInventoryFailure{});
  co_return result;
}

}  // namespace wayfern
