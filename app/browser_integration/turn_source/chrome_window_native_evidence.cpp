// What the window server tells of the source window and of the windows lying on top of it.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "app/browser_integration/turn_source/chrome_window_mapping.hpp"

namespace wayfern {
namespace {

namespace key = platform::window_record_key;
using foundation::JsonObject;

constexpr std::size_t kTitleByteLimit = 4096;
constexpr double kGeometryTolerance = 2.0;

const platform::RecordValue* recordOf(const std::optional<platform::RecordValue>& windows, std::uint32_t windowID) {
  if (!windows || !windows->arrayValue()) return nullptr;
  for (const auto& record : *windows->arrayValue()) {
    const auto* number = record.find(key::windowNumber);
    if (number && number->exactInteger() == std::int64_t{windowID}) return &record;
  }
  return nullptr;
}

// The four numbers of a record's bounds when all are finite.
std::optional<GeometryGroupMember> boundsOf(const platform::RecordValue& record, std::uint32_t windowID) {
  const auto* bounds = record.find(key::bounds);
  if (bounds == nullptr) return std::nullopt;
  const auto number = [&](std::string_view name) -> std::optional<double> {
    const auto* value = bounds->find(name);
    const auto read = value ? value->numberValue() : std::nullopt;
    return read && std::isfinite(*read) ? read : std::nullopt;
  };
  const auto left = number(key::boundsX);
  const auto top = number(key::boundsY);
  const auto width = number(key::boundsWidth);
  const auto height = number(key::boundsHeight);
  if (!left || !top || !width || !height) return std::nullopt;
  return GeometryGroupMember{windowID, *left, *top, *width, *height};
}

std::string shortestNumberText(double value) {
  char text[64];
  const auto written = std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed);
  std::string result(text, written.ptr);
  if (result.find('.') == std::string::npos) result += ".0";
  return result;
}

}  // namespace

foundation::JsonObject nativeWindowEvidence(const BrowserTurnSource& source,
                                            const std::optional<platform::RecordValue>& windows, double observedAt) {
  const auto* record = recordOf(windows, source.windowID);
  if (record == nullptr) return {{"status", "sourceWindowUnavailable"}};
  const auto* owner = record->find(key::ownerPID);
  if (owner == nullptr || owner->exactInteger() != std::int64_t{source.processID}) {
    return {{"status", "sourceWindowOwnerMismatch"}};
  }
  JsonObject evidence{{"status", "observed"},
                      {"nativeWindowID", source.windowID},
                      {"processID", source.processID},
                      {"profileIdentityEstablished", false},
                      {"coordinateSpace", "windowServerGlobalTopLeft"},
                      {"observedAt", observedAt}};
  if (const auto* layer = record->find(key::layer); layer && layer->integerValue()) {
    evidence.emplace("layer", *layer->integerValue());
  }
  const auto* name = record->find(key::name);
  const auto* title = name ? name->textValue() : nullptr;
  if (title && title->size() <= kTitleByteLimit) {
    evidence.emplace("title", *title);
  } else {
    evidence.emplace("titleUnavailableReason", title ? "windowTitleTooLarge" : "windowTitleNotObserved");
  }
  const auto bounds = boundsOf(*record, source.windowID);
  if (bounds && bounds->width > 0 && bounds->height > 0) {
    evidence.emplace("bounds", JsonObject{{"left", bounds->left},
                                          {"top", bounds->top},
                                          {"width", bounds->width},
                                          {"height", bounds->height}});
  } else {
    evidence.emplace("geometryUnavailableReason", "sourceWindowGeometryInvalid");
  }
  return evidence;
}

std::optional<std::vector<GeometryGroupMember>> nativeGeometryGroup(
    const BrowserTurnSource& source, const std::optional<platform::RecordValue>& windows) {
  if (!windows || !windows->arrayValue()) return std::nullopt;
  std::vector<GeometryGroupMember> kept;
  for (const auto& record : *windows->arrayValue()) {
    const auto* owner = record.find(key::ownerPID);
    const auto* layer = record.find(key::layer);
    if (!owner || owner->exactInteger() != std::int64_t{source.processID} || !layer || layer->integerValue() != 0) {
      continue;
    }
    const auto* number = record.find(key::windowNumber);
    const auto windowID = number ? number->exactInteger() : std::nullopt;
    if (!windowID || *windowID < 0 || *windowID > UINT32_MAX) return std::nullopt;
    const auto bounds = boundsOf(record, static_cast<std::uint32_t>(*windowID));
    if (!bounds) return std::nullopt;
    kept.push_back(*bounds);
  }
  const auto sourceWindow = std::ranges::find(kept, source.windowID, &GeometryGroupMember::windowID);
  if (sourceWindow == kept.end() || sourceWindow->width <= 0 || sourceWindow->height <= 0) return std::nullopt;
  const auto reference = *sourceWindow;
  const auto near = [](double a, double b) { return std::abs(a - b) <= kGeometryTolerance; };
  std::vector<GeometryGroupMember> group;
  for (const auto& member : kept) {
    if (near(member.left, reference.left) && near(member.top, reference.top) && near(member.width, reference.width) &&
        near(member.height, reference.height)) {
      group.push_back(member);
    }
  }
  std::ranges::sort(group, {}, &GeometryGroupMember::windowID);
  return group;
}

std::string geometryGroupText(const std::optional<std::vector<GeometryGroupMember>>& group) {
  std::string text;
  if (!group) return text;
  for (const auto& member : *group) {
    if (!text.empty()) text += ';';
    text += std::to_string(member.windowID) + ':' + shortestNumberText(member.left) + ':' +
            shortestNumberText(member.top) + ':' + shortestNumberText(member.width) + ':' +
            shortestNumberText(member.height);
  }
  return text;
}

}  // namespace wayfern
