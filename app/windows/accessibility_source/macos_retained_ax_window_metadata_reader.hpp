#pragma once
// MacOSRetainedAXWindowMetadataReader: how other areas read an observed window's title, frame and URL
// within a fixed budget. A read races the operation against the budget's deadline and against the
// caller's cancellation, answers exactly once, and never fails: what went wrong is in the resolution.
// May be called from any thread; the operation runs on the main executor.
//
//   auto reader = retainedMetadataReaderOver(source, mainExecutor, clock, std::chrono::seconds(1));
//   auto resolution = co_await reader.read(identity, std::nullopt);
#include <functional>
#include <memory>
#include <optional>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/windows/accessibility_source/retained_ax_window_metadata.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

class AXWindowObservationSource;

struct MacOSRetainedAXWindowMetadataReader {
  using Operation = std::function<boost::asio::awaitable<MacOSRetainedAXWindowMetadataResolution>(
      WindowIdentity, std::optional<foundation::Uuid>, foundation::ContinuousClock::time_point)>;
  using RetentionCheck = std::function<boost::asio::awaitable<bool>(WindowIdentity, foundation::Uuid)>;

  Operation operation;
  RetentionCheck retentionCheck;
  // Greater than zero.
  foundation::Clock::Duration budget{};
  boost::asio::any_io_executor mainExecutor;
  foundation::Clock* clock = nullptr;

  // Takes what it needs with it: the reader may go before the read ends.
  boost::asio::awaitable<MacOSRetainedAXWindowMetadataResolution> read(
      WindowIdentity identity, std::optional<foundation::Uuid> expectedRegistrationID) const;
};

// A reader over `source`, which it holds weakly; a budget not greater than zero is a programming error.
MacOSRetainedAXWindowMetadataReader retainedMetadataReaderOver(const std::shared_ptr<AXWindowObservationSource>& source,
                                                               boost::asio::any_io_executor mainExecutor,
                                                               foundation::Clock& clock,
                                                               foundation::Clock::Duration budget);

}  // namespace wayfern
