#include "app/computer_use/observation/listing/list_related_windows_executor.hpp"

#include <boost/asio/this_coro.hpp>

#include <cmath>

#include "app/computer_use/observation/related_windows/related_window_ax_facts.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {
namespace {

using RelatedFailure = ComputerListRelatedWindowsFailure;
using Classification = std::map<std::uint32_t, ComputerRelatedWindow>;

std::expected<std::vector<ComputerRelatedWindow>, RelatedFailure> classified(const std::vector<MacOSComputerRelatedWindowListRecord>& records,
                                                                     const Classification& classification) {
  std::vector<ComputerRelatedWindow> windows;
  for (const auto& record : records) {
    const auto found = classification.find(record.windowID);
    if (found == classification.end()) {
      return std::unexpected(RelatedFailure{.kind = RelatedFailure::Case::surfaceChanged, .windowID = record.windowID});
    }
    windows.push_back(found->second);
  }
  return windows;
}

}  // namespace

boost::asio::awaitable<std::expected<Classification, RelatedFailure>> MacOSComputerListRelatedWindowsExecutor::classify(
    std::vector<MacOSComputerRelatedWindowListRecord> records, std::uint32_t windowID) {
  using Answer = std::expected<Classification, RelatedFailure>;
  // The caller's cancellation, seen once before the slow reads.
  if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) {
    co_return std::unexpected(RelatedFailure{.kind = RelatedFailure::Case::cancelled, .windowID = windowID});
  }
  auto classifying = onStrand([this, records = std::move(records)]() -> boost::asio::awaitable<Answer> {
    auto reading = blocking_.run([&accessibility = accessibility_, records] {
      return MacOSComputerRelatedWindowAXFacts::read(accessibility, records);
    });
    const auto facts = co_await std::move(reading);
    Classification classification;
    for (const auto& record : records) {
      const auto found = facts.find(record.windowID);
      const auto fromLevel = relatedWindowKindForLevel(record.layer).value_or(ComputerRelatedWindowKind::unknown);
      ComputerRelatedWindow window{record.windowID,
                                   {record.bounds.x, record.bounds.y, std::abs(record.bounds.width), std::abs(record.bounds.height)},
                                   fromLevel,
                                   std::nullopt};
      if (found != facts.end()) {
        window.kind = found->second.kind.value_or(fromLevel);
        window.label = found->second.label;
      }
      classification.insert_or_assign(record.windowID, std::move(window));
    }
    co_return classification;
  });
  co_return co_await std::move(classifying);
}

boost::asio::awaitable<std::expected<ComputerListRelatedWindowsResult, RelatedFailure>> MacOSComputerListRelatedWindowsExecutor::execute(
    std::uint32_t windowID) {
  using Answer = std::expected<ComputerListRelatedWindowsResult, RelatedFailure>;
  return onStrand([this, windowID]() -> boost::asio::awaitable<Answer> {
    auto firstReading = blocking_.run([&windows = windows_, windowID] { return MacOSComputerRelatedWindowSnapshot::read(windows, windowID); });
    const auto first = co_await std::move(firstReading);
    if (!first) co_return std::unexpected(first.error());
    if (first->related.empty() && first->candidates.empty()) co_return ComputerListRelatedWindowsResult{};
    auto records = first->related;
    records.insert(records.end(), first->candidates.begin(), first->candidates.end());
    auto classifying = classify(std::move(records), windowID);
    const auto classification = co_await std::move(classifying);
    if (!classification) co_return std::unexpected(classification.error());
    auto secondReading = blocking_.run([&windows = windows_, windowID] { return MacOSComputerRelatedWindowSnapshot::read(windows, windowID); });
    const auto second = co_await std::move(secondReading);
    if (!second) co_return std::unexpected(second.error());
    if (*second != *first) co_return std::unexpected(RelatedFailure{.kind = RelatedFailure::Case::surfaceChanged, .windowID = windowID});
    auto related = classified(first->related, *classification);
    if (!related) co_return std::unexpected(related.error());
    auto candidates = classified(first->candidates, *classification);
    if (!candidates) co_return std::unexpected(candidates.error());
    co_return ComputerListRelatedWindowsResult{std::move(*related), std::move(*candidates)};
  });
}

}  // namespace wayfern
