#include "platform/desktop/window_list_shareable_content.hpp"

#include <cmath>
#include <limits>
#include <utility>

namespace platform {

namespace {

std::optional<double> finiteNumberOf(const RecordValue& record, std::string_view key) {
  const auto* value = record.find(key);
  if (!value) return std::nullopt;
  const auto number = value->numberValue();
  if (!number || !std::isfinite(*number)) return std::nullopt;
  return number;
}

std::optional<ShareableWindow> shareableWindowOfRecord(const RecordValue& record) {
  const auto* number = record.find(window_record_key::windowNumber);
  const auto windowID = number ? number->exactInteger() : std::nullopt;
  if (!windowID || *windowID <= 0 || *windowID > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  const auto* bounds = record.find(window_record_key::bounds);
  if (!bounds) return std::nullopt;
  const auto x = finiteNumberOf(*bounds, window_record_key::boundsX);
  const auto y = finiteNumberOf(*bounds, window_record_key::boundsY);
  const auto width = finiteNumberOf(*bounds, window_record_key::boundsWidth);
  const auto height = finiteNumberOf(*bounds, window_record_key::boundsHeight);
  if (!x || !y || !width || !height) return std::nullopt;
  ShareableWindow window{static_cast<std::uint32_t>(*windowID), {*x, *y, *width, *height}, std::nullopt};
  if (const auto* owner = record.find(window_record_key::ownerPID)) {
    const auto pid = owner->exactInteger();
    if (pid && *pid > 0 && *pid <= std::numeric_limits<std::int32_t>::max()) window.ownerProcessID = static_cast<std::int32_t>(*pid);
  }
  return window;
}

}  // namespace

ShareableContentAnswer shareableWindowsOfList(const std::optional<RecordValue>& list) {
  const auto* records = list ? list->arrayValue() : nullptr;
  if (records == nullptr) return std::unexpected("the window server gave no window list; check that the display is still reachable");
  std::vector<ShareableWindow> windows;
  windows.reserve(records->size());
  for (const auto& record : *records) {
    if (auto window = shareableWindowOfRecord(record)) windows.push_back(std::move(*window));
  }
  return windows;
}

WindowListShareableContent::WindowListShareableContent(WindowInventoryQueries& windows, foundation::BlockingExecutor& blocking)
    : windows_(windows), blocking_(blocking) {}

void WindowListShareableContent::query(std::function<void(ShareableContentAnswer)> completion) {
  blocking_.post([&windows = windows_, completion = std::move(completion)] {
    completion(shareableWindowsOfList(windows.copyWindowListDescriptions(false)));
  });
}

}  // namespace platform
