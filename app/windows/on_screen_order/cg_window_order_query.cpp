#include "app/windows/on_screen_order/cg_window_order_query.hpp"

#include "app/windows/on_screen_order/on_screen_window_list_decoding.hpp"

namespace wayfern {

CGWindowOrderQuery::CGWindowOrderQuery(boost::asio::any_io_executor mainExecutor,
                                       std::shared_ptr<AccessibilityCallLane> reads,
                                       std::shared_ptr<platform::WindowListQueries> windowList,
                                       foundation::Clock& clock)
    : Actor(mainExecutor), reads_(std::move(reads)), windowList_(std::move(windowList)), clock_(clock) {}

boost::asio::awaitable<std::expected<OnScreenWindowOrderSnapshot, OnScreenWindowOrderingFailure>>
CGWindowOrderQuery::queryOnScreenOrder(std::chrono::nanoseconds maximumAge, bool requiresFreshQuery) {
  std::optional<std::chrono::nanoseconds> reuseAge;
  if (!requiresFreshQuery) reuseAge = maximumAge;
  return onStrand(
      [this, reuseAge]() -> boost::asio::awaitable<std::expected<OnScreenWindowOrderSnapshot, OnScreenWindowOrderingFailure>> {
        auto querying = query(reuseAge);
        co_return co_await std::move(querying);
      });
}

boost::asio::awaitable<std::expected<OnScreenWindowOrderSnapshot, OnScreenWindowOrderingFailure>>
CGWindowOrderQuery::query(std::optional<std::chrono::nanoseconds> maximumAge) {
  requireOwnStrand();
  const auto now = clock_.continuousNow();
  if (maximumAge) {
    // Checked before any reuse, so a bad age fails even when a fresh snapshot is there.
    if (*maximumAge <= std::chrono::nanoseconds::zero()) {
      co_return std::unexpected(OnScreenWindowOrderingFailure::nonPositiveReuseMaximumAge{*maximumAge});
    }
    if (retainedSnapshot_ && retainedSnapshot_->capturedAt + *maximumAge > now) co_return retainedSnapshot_->value;
  }
  auto reading = callOnLane<std::optional<platform::WindowRecordList>>(
      *reads_, [windowList = windowList_] { return windowList->copyOnScreenWindowList(); });
  const auto list = co_await std::move(reading);
  auto evidence = WindowEvidence::fresh(WindowEvidenceSource::windowServer, WindowEvidenceReliability::authoritative,
                                        std::chrono::system_clock::now());
  auto snapshot = decodeOnScreenWindowList(list, std::move(evidence));
  if (!snapshot) co_return snapshot;
  retainedSnapshot_ = RetainedSnapshot{clock_.continuousNow(), *snapshot};
  co_return snapshot;
}

}  // namespace wayfern
