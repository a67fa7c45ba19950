#include "app/computer_use/observation/listing/list_applications_executor.hpp"

#include "app/computer_use/observation/listing/application_window_filter.hpp"
#include "app/computer_use/observation/listing/listing_cap.hpp"

namespace wayfern {

boost::asio::awaitable<std::expected<ComputerListApplicationsResult, ComputerListApplicationsFailure>>
MacOSComputerListApplicationsExecutor::execute() {
  using Answer = std::expected<ComputerListApplicationsResult, ComputerListApplicationsFailure>;
  return onStrand([this]() -> boost::asio::awaitable<Answer> {
    auto reading = blocking_.run([scanner = scanner_, &applications = applications_, &windows = windows_]() -> Answer {
      const auto processes = scanner.scan();
      if (!processes) return std::unexpected(processes.error());
      const auto hints = readApplicationWindowHints(windows);
      auto records = runningApplicationRecords(applications, *processes, hints ? &*hints : nullptr);
      if (!records) return std::unexpected(records.error());
      ComputerListApplicationsResult result{std::move(*records), false};
      result.truncated = capListingEntries(result.applications);
      return result;
    });
    co_return co_await std::move(reading);
  });
}

}  // namespace wayfern
