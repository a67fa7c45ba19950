#include "app/computer_use/request_model/computer_scan_scroll_request.hpp"

#include <cmath>

#include "app/computer_use/request_model/computer_argument_checks.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {

std::string_view ComputerScanScrollRequestDecodingFailure::code() const {
  switch (kind) {
    case Case::missingWindowID: return "missingWindowId";
    case Case::invalidWindowID: return "invalidWindowId";
    case Case::invalidBatchOptions: return "invalidReadRegionBatchOptions";
    case Case::invalidMaximumScrolls: return "invalidMaxScrolls";
    default: return foundation::caseName(kind);
  }
}

foundation::Json ComputerScanScrollRequestDecodingFailure::jsonValue() const {
  foundation::JsonObject object{{"error", code()}};
  if (kind == Case::unknownFields) object.emplace("fields", stringArrayJSON(fields));
  return foundation::Json(std::move(object));
}

namespace {

using ScanFailure = ComputerScanScrollRequestDecodingFailure;
using ScanFailureCase = ScanFailure::Case;

std::unexpected<ScanFailure> scanFailure(ScanFailureCase kind) {
  ScanFailure failure;
  failure.kind = kind;
  return std::unexpected(std::move(failure));
}

std::optional<ComputerScanScrollPointerRegion> pointerRegion(const foundation::JsonObject& region) {
  if (!hasExactKeys(region, {"kind", "bounds", "point", "delivery"})) return std::nullopt;
  const auto* bounds = foundation::findMember(region, "bounds")->ifObject();
  const auto* point = foundation::findMember(region, "point")->ifObject();
  if (bounds == nullptr || point == nullptr || !hasExactKeys(*bounds, {"x", "y", "width", "height"}) ||
      !hasExactKeys(*point, {"x", "y"})) {
    return std::nullopt;
  }
  const auto x = finiteJsonNumber(foundation::findMember(*bounds, "x"));
  const auto y = finiteJsonNumber(foundation::findMember(*bounds, "y"));
  const auto width = finiteJsonNumber(foundation::findMember(*bounds, "width"));
  const auto height = finiteJsonNumber(foundation::findMember(*bounds, "height"));
  const auto pointX = finiteJsonNumber(foundation::findMember(*point, "x"));
  const auto pointY = finiteJsonNumber(foundation::findMember(*point, "y"));
  if (!x || !y || !width || !height || !pointX || !pointY) return std::nullopt;
  if (*x < 0 || *y < 0 || *width <= 0 || *height <= 0 || *pointX < 0 || *pointY < 0) return std::nullopt;
  if (!std::isfinite(*x + *width) || !std::isfinite(*y + *height)) return std::nullopt;
  if (*pointX < *x || *pointX > *x + *width || *pointY < *y || *pointY > *y + *height) return std::nullopt;
  const auto* deliveryName = foundation::findString(region, "delivery");
  const auto delivery = deliveryName == nullptr ? std::nullopt : foundation::caseFromName<ComputerPointerDelivery>(*deliveryName);
  if (!delivery || *delivery == ComputerPointerDelivery::backgroundPreferred) return std::nullopt;
  return ComputerScanScrollPointerRegion{{*x, *y, *width, *height}, {*pointX, *pointY}, *delivery};
}

std::optional<ComputerScanScrollRegion> scanRegion(const foundation::Json& value) {
  const auto* region = value.ifObject();
  const auto* kind = region == nullptr ? nullptr : foundation::findString(*region, "kind");
  if (kind == nullptr) return std::nullopt;
  if (*kind == "accessibility") {
    if (!hasExactKeys(*region, {"kind", "elementId"})) return std::nullopt;
    const auto* id = foundation::findString(*region, "elementId");
    auto elementID = id == nullptr ? std::nullopt : ComputerAccessibilityElementID::parse(*id);
    if (!elementID) return std::nullopt;
    return ComputerScanScrollRegion(std::move(*elementID));
  }
  if (*kind == "pointer") {
    auto pointer = pointerRegion(*region);
    if (!pointer) return std::nullopt;
    return ComputerScanScrollRegion(*pointer);
  }
  return std::nullopt;
}

std::optional<std::int64_t> integerWithin(const foundation::Json* value, std::int64_t minimum, std::int64_t maximum) {
  const auto integer = jsonInteger(value);
  if (!integer || *integer < minimum || *integer > maximum) return std::nullopt;
  return integer;
}

}  // namespace

std::expected<ComputerScanScrollRequest, ScanFailure> ComputerScanScrollRequest::decode(const foundation::Json& arguments) {
  const auto* object = arguments.ifObject();
  if (object == nullptr) return scanFailure(ScanFailureCase::expectedObject);
  if (auto unknown = unknownFieldNames(*object, {"windowId", "direction", "region", "maxScrolls", "maxScreens", "source",
                                                 "timeoutMs", "continuation", "startAt"});
      !unknown.empty()) {
    ScanFailure failure;
    failure.kind = ScanFailureCase::unknownFields;
    failure.fields = std::move(unknown);
    return std::unexpected(std::move(failure));
  }
  const auto member = [&](std::string_view key) { return foundation::findMember(*object, key); };
  if (member("windowId") == nullptr) return scanFailure(ScanFailureCase::missingWindowID);
  const auto window = windowNumber(member("windowId"));
  if (!window) return scanFailure(ScanFailureCase::invalidWindowID);
  if (member("direction") == nullptr) return scanFailure(ScanFailureCase::missingDirection);
  const auto* directionName = member("direction")->ifString();
  const auto direction = directionName == nullptr ? std::nullopt : foundation::caseFromName<ComputerSearchDirection>(*directionName);
  if (!direction) return scanFailure(ScanFailureCase::invalidDirection);
  if (member("region") == nullptr) return scanFailure(ScanFailureCase::missingRegion);
  auto region = scanRegion(*member("region"));
  if (!region) return scanFailure(ScanFailureCase::invalidRegion);

  ComputerScanScrollRequest request;
  request.windowID = *window;
  request.direction = *direction;
  request.region = std::move(*region);
  if (member("maxScrolls") != nullptr && member("maxScreens") != nullptr) return scanFailure(ScanFailureCase::invalidBatchOptions);
  if (member("maxScrolls") != nullptr) {
    const auto scrolls = integerWithin(member("maxScrolls"), 0, 100);
    if (!scrolls) return scanFailure(ScanFailureCase::invalidMaximumScrolls);
    request.maximumScrolls = *scrolls;
  }
  if (member("maxScreens") != nullptr) {
    const auto screens = integerWithin(member("maxScreens"), 1, 101);
    if (!screens) return scanFailure(ScanFailureCase::invalidBatchOptions);
    request.maximumScrolls = *screens - 1;
  }
  if (const auto* source = member("source")) {
    const auto* text = source->ifString();
    if (text == nullptr || (*text != "ocr" && *text != "accessibility" && *text != "combined")) {
      return scanFailure(ScanFailureCase::invalidBatchOptions);
    }
    request.source = *text;
  }
  if (const auto* timeout = member("timeoutMs")) {
    const auto milliseconds = integerWithin(timeout, 250, 60000);
    if (!milliseconds) return scanFailure(ScanFailureCase::invalidBatchOptions);
    request.timeoutMilliseconds = *milliseconds;
  }
  if (const auto* continuation = member("continuation")) {
    const auto* text = continuation->ifString();
    if (text == nullptr || text->empty() || foundation::text::graphemeCount(*text) > 100) {
      return scanFailure(ScanFailureCase::invalidBatchOptions);
    }
    request.continuation = *text;
  }
  if (const auto* startAt = member("startAt")) {
    if (request.continuation || std::holds_alternative<ComputerScanScrollPointerRegion>(request.region)) {
      return scanFailure(ScanFailureCase::invalidBatchOptions);
    }
    const auto* text = startAt->ifString();
    request.startAt = text == nullptr ? std::nullopt : ComputerAccessibilityElementID::parse(*text);
    if (!request.startAt) return scanFailure(ScanFailureCase::invalidBatchOptions);
  }
  return request;
}

}  // namespace wayfern
