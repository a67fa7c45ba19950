#include "app/windows/accessibility_source/macos_retained_ax_window_metadata_reader.hpp"

#include <mutex>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include "app/windows/accessibility_source/ax_window_observation_source.hpp"
#include "app/windows/accessibility_source/cancellable_main_task.hpp"
#include "foundation/concurrency/forwarded_call.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

using Resolution = MacOSRetainedAXWindowMetadataResolution;
using ReadReason = RetainedAXMetadataReason;

// Shared by the caller, the reading task and the timeout task: the first resolution wins.
class RetainedAXMetadataCompletion {
 public:
  void complete(Resolution resolution) {
    {
      std::lock_guard lock(mutex_);
      if (result_) return;
      result_ = resolution;
    }
    caller_.resume(std::move(resolution));
  }
  void cancel() { complete(Resolution::failed(ReadReason::retainedMetadataReadCancelled)); }
  boost::asio::awaitable<Resolution> wait() { co_return co_await caller_.wait(); }
  Resolution result() const {
    std::lock_guard lock(mutex_);
    return *result_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<Resolution> result_;
  foundation::OneShot<Resolution> caller_;
};

boost::asio::awaitable<void> readRetainedMetadataWithin(std::shared_ptr<RetainedAXMetadataCompletion> completion,
                                                        MacOSRetainedAXWindowMetadataReader::Operation operation,
                                                        WindowIdentity identity,
                                                        std::optional<foundation::Uuid> expectedRegistrationID,
                                                        foundation::ContinuousClock::time_point deadline,
                                                        const foundation::Clock& clock) {
  try {
    if (co_await currentTaskCancelled()) {
      completion->cancel();
      co_return;
    }
    if (!(clock.continuousNow() < deadline)) {
      completion->complete(Resolution::failed(ReadReason::retainedMetadataReadTimedOut));
      co_return;
    }
    auto reading = operation(identity, expectedRegistrationID, deadline);
    auto resolution = co_await std::move(reading);
    if (co_await currentTaskCancelled()) {
      completion->cancel();
    } else if (clock.continuousNow() < deadline) {
      completion->complete(std::move(resolution));
    } else {
      completion->complete(Resolution::failed(ReadReason::retainedMetadataReadTimedOut));
    }
  } catch (const boost::system::system_error& failure) {
    if (failure.code() != boost::asio::error::operation_aborted) throw;
    completion->cancel();
  }
}

boost::asio::awaitable<void> timeRetainedMetadataRead(std::shared_ptr<RetainedAXMetadataCompletion> completion,
                                                      foundation::ContinuousClock::time_point deadline,
                                                      foundation::Clock& clock) {
  co_await clock.sleepUntilContinuous(deadline);
  completion->complete(Resolution::failed(ReadReason::retainedMetadataReadTimedOut));
}

boost::asio::awaitable<Resolution> raceRetainedMetadataRead(MacOSRetainedAXWindowMetadataReader::Operation operation,
                                                           foundation::Clock::Duration budget,
                                                           boost::asio::any_io_executor mainExecutor,
                                                           foundation::Clock* clock, WindowIdentity identity,
                                                           std::optional<foundation::Uuid> expectedRegistrationID) {
  const auto deadline = clock->continuousNow() + budget;
  auto completion = std::make_shared<RetainedAXMetadataCompletion>();
  // Both end with this call: whichever has not completed is cancelled.
  foundation::OwnedTask<void> reading(
      mainExecutor, readRetainedMetadataWithin(completion, operation, identity, expectedRegistrationID, deadline, *clock));
  foundation::OwnedTask<void> timeout(mainExecutor, timeRetainedMetadataRead(completion, deadline, *clock));
  try {
    co_return co_await completion->wait();
  } catch (const boost::system::system_error& failure) {
    if (failure.code() != boost::asio::error::operation_aborted) throw;
  }
  completion->cancel();
  co_return completion->result();
}

boost::asio::awaitable<Resolution> readFromSource(std::weak_ptr<AXWindowObservationSource> weak, WindowIdentity identity,
                                                 std::optional<foundation::Uuid> expected,
                                                 foundation::ContinuousClock::time_point deadline) {
  auto observing = weak.lock();
  if (!observing) co_return Resolution::failed(ReadReason::retainedObservationSourceUnavailable);
  auto reading = observing->readRetainedMetadata(identity, expected, deadline);
  co_return co_await std::move(reading);
}

boost::asio::awaitable<bool> checkRetentionOnSource(std::weak_ptr<AXWindowObservationSource> weak,
                                                    WindowIdentity identity, foundation::Uuid registrationID) {
  auto observing = weak.lock();
  if (!observing) co_return false;
  auto checking = observing->isUniqueRetainedObservation(identity, registrationID);
  co_return co_await std::move(checking);
}

// Asked from any thread; the source answers on the main executor.
boost::asio::awaitable<bool> checkRetentionOnMain(std::weak_ptr<AXWindowObservationSource> weak,
                                                  boost::asio::any_io_executor mainExecutor, WindowIdentity identity,
                                                  foundation::Uuid registrationID) {
  auto checking = foundation::awaitOn(mainExecutor, checkRetentionOnSource(std::move(weak), identity, registrationID));
  co_return co_await std::move(checking);
}

}  // namespace

boost::asio::awaitable<Resolution> MacOSRetainedAXWindowMetadataReader::read(
    WindowIdentity identity, std::optional<foundation::Uuid> expectedRegistrationID) const {
  return raceRetainedMetadataRead(operation, budget, mainExecutor, clock, identity, expectedRegistrationID);
}

MacOSRetainedAXWindowMetadataReader retainedMetadataReaderOver(const std::shared_ptr<AXWindowObservationSource>& source,
                                                               boost::asio::any_io_executor mainExecutor,
                                                               foundation::Clock& clock,
                                                               foundation::Clock::Duration budget) {
  if (budget <= foundation::Clock::Duration::zero())
    foundation::contractViolation("the retained metadata budget must be greater than zero");
  std::weak_ptr<AXWindowObservationSource> weak = source;
  // The functions hand out coroutines that own copies of what they need, not the functions themselves.
  auto operation = [weak](WindowIdentity identity, std::optional<foundation::Uuid> expected,
                          foundation::ContinuousClock::time_point deadline) {
    return readFromSource(weak, identity, expected, deadline);
  };
  auto retentionCheck = [weak, mainExecutor](WindowIdentity identity, foundation::Uuid registrationID) {
    return checkRetentionOnMain(weak, mainExecutor, identity, registrationID);
  };
  return {std::move(operation), std::move(retentionCheck), budget, std::move(mainExecutor), &clock};
}

}  // namespace wayfern
