#include "app/computer_use/observation/listing/list_windows_executor.hpp"

#include "app/computer_use/observation/listing/listing_cap.hpp"

namespace wayfern {

boost::asio::awaitable<std::expected<ComputerListWindowsResult, ComputerListWindowsFailure>>
MacOSComputerListWindowsExecutor::execute(std::optional<std::string> bundleIdentifier, std::optional<std::int32_t> processID,
                                          bool includeAuxiliary) {
  using Answer = std::expected<ComputerListWindowsResult, ComputerListWindowsFailure>;
  return onStrand([this, bundleIdentifier = std::move(bundleIdentifier), processID,
                   includeAuxiliary]() -> boost::asio::awaitable<Answer> {
    auto reading = blocking_.run([context = context_, bundleIdentifier, processID, includeAuxiliary]() -> Answer {
      const auto records = MacOSComputerWindowRecord::listWindows(context.windows, processID, false);
      if (!records) return std::unexpected(records.error());
      auto windows = readApplicationWindows(context, bundleIdentifier, processID, includeAuxiliary, *records);
      if (!windows) return std::unexpected(windows.error());
      ComputerListWindowsResult result{std::move(*windows), false};
      result.truncated = capListingEntries(result.windows);
      return result;
    });
    co_return co_await std::move(reading);
  });
}

}  // namespace wayfern
