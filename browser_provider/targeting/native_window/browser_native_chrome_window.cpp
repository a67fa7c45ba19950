#include "browser_provider/targeting/native_window/browser_native_chrome_window.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/json/json_text.hpp"

namespace browser_provider {
namespace {

namespace key = platform::window_record_key;
using Failure = BrowserNativeChromeWindowFailure;

constexpr double kGeometryTolerance = 2.0;

std::optional<std::int64_t> numberOf(const platform::RecordValue& record, std::string_view name) {
  const auto* value = record.find(name);
  if (value == nullptr || !value->isNumber()) return std::nullopt;
  return value->integerValue();
}

std::optional<platform::DesktopRect> usableBounds(const platform::RecordValue& record,
                                                  std::string_view name = key::bounds) {
  const auto* value = record.find(name);
  if (value == nullptr) return std::nullopt;
  const auto rect = platform::rectFromBoundsRecord(*value);
  if (!rect) return std::nullopt;
  const bool finite =
      std::isfinite(rect->x) && std::isfinite(rect->y) && std::isfinite(rect->width) && std::isfinite(rect->height);
  if (!finite || !(rect->width > 0) || !(rect->height > 0)) return std::nullopt;
  return rect;
}

bool sameRect(const platform::DesktopRect& a, const platform::DesktopRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

double largestDifference(const platform::DesktopRect& a, const platform::DesktopRect& b) {
  return std::max(
      {std::abs(a.x - b.x), std::abs(a.y - b.y), std::abs(a.width - b.width), std::abs(a.height - b.height)});
}

std::string coordinateText(double value) { return foundation::writeJson(foundation::Json(value)).value_or("0.0"); }

// The URL the evidence vouches for: unique in this geometry group as it still stands, or in the process.
std::optional<std::string> vouchedURL(const std::optional<BrowserProgramJSONValue>& evidence,
                                      const std::string& group) {
  if (!evidence || evidence->ifObject() == nullptr) return std::nullopt;
  const auto isTrue = [&](std::string_view name) {
    const auto* member = evidence->find(name);
    return member != nullptr && member->ifBool() != nullptr && *member->ifBool();
  };
  const auto* recordedGroup = evidence->findString("geometryGroup");
  const bool unique = (isTrue("urlUniqueInGeometryGroup") && recordedGroup != nullptr && *recordedGroup == group) ||
                      isTrue("urlUniqueInProcess");
  const auto* url = evidence->findString("url");
  if (!unique || url == nullptr) return std::nullopt;
  return *url;
}

}  // namespace

std::string geometryGroupText(std::vector<BrowserGeometryGroupMember> members) {
  std::ranges::stable_sort(members, {}, &BrowserGeometryGroupMember::windowNumber);
  std::string text;
  for (const auto& member : members) {
    if (!text.empty()) text += ';';
    text += std::to_string(member.windowNumber) + ":" + coordinateText(member.bounds.x) + ":" +
            coordinateText(member.bounds.y) + ":" + coordinateText(member.bounds.width) + ":" +
            coordinateText(member.bounds.height);
  }
  return text;
}

std::expected<BrowserNativeChromeWindow, BrowserNativeChromeWindowFailure> BrowserNativeChromeWindow::resolve(
    const BrowserCompanionTurnSource& source, const BrowserChromeIdentityVerifier& verifyIdentity,
    const BrowserWindowListSnapshot& windowList) {
  auto policy = verifyIdentity(source.processIdentifier, source.bundleIdentifier);
  if (!policy) return std::unexpected(policy.error());
  const auto snapshot = windowList();
  const auto* records = snapshot ? snapshot->arrayValue() : nullptr;
  const bool allRecords = records != nullptr && std::ranges::all_of(*records, [](const platform::RecordValue& r) {
                            return r.dictionaryValue() != nullptr;
                          });
  if (!allRecords || records->empty()) return std::unexpected(Failure::sourceWindowUnavailable);
  const auto isSource = [&](const platform::RecordValue& record) {
    const auto number = numberOf(record, key::windowNumber);
    return number && static_cast<std::uint32_t>(*number) == source.nativeWindowID;
  };
  const auto found = std::ranges::find_if(*records, isSource);
  if (found == records->end()) return std::unexpected(Failure::sourceWindowUnavailable);
  const auto owner = numberOf(*found, key::ownerPID);
  if (!owner || static_cast<std::int32_t>(*owner) != source.processIdentifier) {
    return std::unexpected(Failure::sourceWindowOwnerMismatch);
  }
  const auto layer = numberOf(*found, key::layer);
  if (!layer) return std::unexpected(Failure::sourceWindowLayerUnavailable);
  if (*layer != 0) return std::unexpected(Failure::sourceWindowLayerUnsupported);
  const auto sourceBounds = usableBounds(*found);
  if (!sourceBounds) return std::unexpected(Failure::sourceWindowGeometryInvalid);
  // Chromium counts the shadow a window declares around the frame it draws (_GTK_FRAME_EXTENTS) in the
  // bounds its extension reports; the window list leaves it out.
  std::optional<platform::DesktopRect> browserBounds = *sourceBounds;
  if (found->find(key::boundsWithClientShadow) != nullptr) {
    browserBounds = usableBounds(*found, key::boundsWithClientShadow);
  }
  if (!browserBounds) return std::unexpected(Failure::sourceWindowGeometryInvalid);

  std::vector<BrowserGeometryGroupMember> group{{source.nativeWindowID, *sourceBounds}};
  for (const auto& record : *records) {
    const auto recordOwner = numberOf(record, key::ownerPID);
    const auto recordLayer = numberOf(record, key::layer);
    if (!recordOwner || *recordOwner != source.processIdentifier || recordLayer != 0) continue;
    const auto number = numberOf(record, key::windowNumber);
    const auto bounds = usableBounds(record);
    if (!number || !bounds) return std::unexpected(Failure::sourceWindowGeometryInvalid);
    const auto windowNumber = static_cast<std::uint32_t>(*number);
    if (windowNumber == source.nativeWindowID) {
      if (!sameRect(*bounds, *sourceBounds)) return std::unexpected(Failure::sourceWindowGeometryInvalid);
      continue;
    }
    if (largestDifference(*bounds, *sourceBounds) <= kGeometryTolerance) group.push_back({windowNumber, *bounds});
  }
  const bool requiresContentMatch = group.size() > 1;
  const auto text = geometryGroupText(group);
  return BrowserNativeChromeWindow{*sourceBounds, *browserBounds, std::move(*policy), requiresContentMatch,
                                   vouchedURL(source.chromeWindowEvidence, text)};
}

}  // namespace browser_provider
