#include "app/browser_integration/turn_source/chrome_window_mapping.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <utility>

#include "foundation/concurrency/clock.hpp"
#include "platform/accessibility/accessibility_client.hpp"
#include "platform/desktop/window_inventory_queries.hpp"

namespace wayfern {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using platform::AccessibilityElement;

constexpr double kMessagingTimeoutSeconds = 0.2;
constexpr std::chrono::seconds kPassLimit{1};
constexpr std::size_t kWindowLimit = 128;
constexpr std::size_t kTextByteLimit = 4096;
constexpr std::size_t kListLimit = 128;

std::int32_t codeOf(platform::AccessibilityError error) { return platform::accessibilityStatus(error); }

JsonObject mappingFailure(std::string_view status, JsonObject nativeWindow, JsonObject diagnostic) {
  return {{"status", std::string(status)}, {"nativeWindow", std::move(nativeWindow)}, {"mappingDiagnostic", std::move(diagnostic)}};
}

// The URL reads of one mapping, by window number.
using URLReadRecords = std::map<std::uint32_t, JsonObject>;

std::string urlText(const platform::AccessibilityValue& value) {
  if (const auto* url = value.as<platform::AccessibilityURL>()) return url->text;
  if (const auto* text = value.as<std::string>()) return *text;
  return {};
}

std::optional<std::string> textAttribute(platform::AccessibilityClient& accessibility, const AccessibilityElement& element,
                                         std::string_view attribute) {
  const auto value = accessibility.copyAttributeValue(element, attribute);
  if (!value) return std::nullopt;
  const auto* text = value->as<std::string>();
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

// The window's URL, or the empty text; every attribute read is recorded.
std::string readWindowURL(platform::AccessibilityClient& accessibility, const AccessibilityElement& element,
                          URLReadRecords& records) {
  const auto number = accessibility.windowNumber(element);
  const std::uint32_t windowID = number ? *number : 0;
  JsonArray reads;
  for (const std::string_view attribute : {"AXURL", "AXDocument"}) {
    const auto value = accessibility.copyAttributeValue(element, attribute);
    const std::int32_t errorCode = value ? 0 : codeOf(value.error());
    auto text = value ? urlText(*value) : std::string();
    reads.push_back(JsonObject{{"attribute", std::string(attribute)}, {"errorCode", errorCode}, {"empty", text.empty()}});
    records.insert_or_assign(windowID, JsonObject{{"nativeWindowID", windowID}, {"reads", reads}});
    if (errorCode == 0 && !text.empty()) return text;
  }
  return {};
}

JsonArray numbersOf(const std::vector<std::uint32_t>& windowIDs, bool& truncated) {
  JsonArray list;
  for (const auto windowID : windowIDs) {
    if (list.size() == kListLimit) {
      truncated = true;
      break;
    }
    list.emplace_back(windowID);
  }
  return list;
}

}  // namespace

ChromeWindowMapping::ChromeWindowMapping(std::shared_ptr<platform::AccessibilityClient> accessibility,
                                         std::shared_ptr<platform::WindowInventoryQueries> windows,
                                         foundation::Clock& clock)
    : accessibility_(std::move(accessibility)), windows_(std::move(windows)), clock_(clock) {}

ChromeWindowMapping::ChromeWindowMapping(foundation::Clock& clock) : clock_(clock) {}

void ChromeWindowMapping::open(std::shared_ptr<platform::AccessibilityClient> accessibility,
                               std::shared_ptr<platform::WindowInventoryQueries> windows) {
  const std::lock_guard lock(mutex_);
  accessibility_ = std::move(accessibility);
  windows_ = std::move(windows);
}

foundation::JsonObject ChromeWindowMapping::mapChromeWindow(const BrowserTurnSource& source, std::stop_token stop) const {
  std::shared_ptr<platform::AccessibilityClient> held;
  std::shared_ptr<platform::WindowInventoryQueries> windows;
  {
    const std::lock_guard lock(mutex_);
    held = accessibility_;
    windows = windows_;
  }
  if (!held || !windows) return {{"status", "sourceWindowMetadataUnavailable"}};
  auto& accessibility = *held;
  const auto observedAt =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  auto nativeWindow = nativeWindowEvidence(source, windows->copyWindowListDescriptions(true), observedAt);

  JsonObject collected;
  const auto application = accessibility.applicationElement(source.processID);
  const auto timeout = accessibility.setMessagingTimeout(application, kMessagingTimeoutSeconds);
  collected.emplace("applicationTimeoutErrorCode", timeout ? 0 : codeOf(timeout.error()));
  if (!timeout) return mappingFailure("accessibilityUnavailable", std::move(nativeWindow), std::move(collected));
  const auto windowsValue = accessibility.copyAttributeValue(application, "AXWindows");
  collected.emplace("windowsAttributeErrorCode", windowsValue ? 0 : codeOf(windowsValue.error()));
  const auto elements = windowsValue ? windowsValue->elementArray() : std::nullopt;
  if (!elements) return mappingFailure("accessibilityUnavailable", std::move(nativeWindow), std::move(collected));
  collected.emplace("axWindowCount", elements->size());
  if (elements->size() > kWindowLimit) {
    return mappingFailure("accessibilityWindowResourceLimit", std::move(nativeWindow), std::move(collected));
  }

  // Identification pass.
  const auto passEnded = [&](foundation::Clock::TimePoint deadline) {
    return stop.stop_requested() || clock_.now() >= deadline;
  };
  std::vector<std::pair<std::uint32_t, AccessibilityElement>> identified;
  JsonArray identifierReads;
  const auto identificationDeadline = clock_.now() + kPassLimit;
  for (std::size_t index = 0; index < elements->size(); ++index) {
    if (passEnded(identificationDeadline)) break;
    const auto& element = (*elements)[index];
    if (const auto set = accessibility.setMessagingTimeout(element, kMessagingTimeoutSeconds); !set) {
      identifierReads.push_back(JsonObject{{"index", index}, {"timeoutErrorCode", codeOf(set.error())}});
      continue;
    }
    const auto number = accessibility.windowNumber(element);
    if (!number) {
      const auto reason = accessibility.windowNumberFailureReason(element);
      identifierReads.push_back(JsonObject{
          {"index", index}, {"failure", reason.value_or(fmt::format("accessibility error {}", codeOf(number.error())))}});
      continue;
    }
    identifierReads.push_back(JsonObject{{"index", index}, {"nativeWindowID", *number}});
    if (*number != 0) identified.emplace_back(*number, element);
  }
  const bool enumerationComplete = identifierReads.size() == elements->size() && identified.size() == elements->size();
  collected.emplace("identifiedAXWindowCount", identified.size());
  collected.emplace("windowIdentifierReads", std::move(identifierReads));
  collected.emplace("enumerationComplete", enumerationComplete);

  const auto elementsNumbered = [&](std::uint32_t windowID) {
    std::vector<AccessibilityElement> found;
    for (const auto& [number, element] : identified) {
      if (number == windowID) found.push_back(element);
    }
    return found;
  };
  const auto sourceElements = elementsNumbered(source.windowID);
  if (sourceElements.size() > 1) {
    return mappingFailure("sourceWindowAccessibilityAmbiguous", std::move(nativeWindow), std::move(collected));
  }
  if (sourceElements.empty()) {
    return mappingFailure(enumerationComplete ? "sourceWindowNotInAccessibilityInventory"
                                              : "accessibilityWindowEnumerationIncomplete",
                          std::move(nativeWindow), std::move(collected));
  }
  const auto& sourceElement = sourceElements.front();

  URLReadRecords urlReads;
  const auto title = textAttribute(accessibility, sourceElement, "AXTitle");
  if (!title) return mappingFailure("sourceWindowMetadataUnavailable", std::move(nativeWindow), std::move(collected));
  const auto url = readWindowURL(accessibility, sourceElement, urlReads);
  if (title->size() > kTextByteLimit || url.size() > kTextByteLimit) {
    return mappingFailure("windowMetadataTooLarge", std::move(nativeWindow), std::move(collected));
  }

  const auto group = nativeGeometryGroup(source, windows->copyWindowListDescriptions(false));
  const auto groupText = geometryGroupText(group);
  std::vector<std::pair<std::uint32_t, std::string>> observations{{source.windowID, url}};
  const auto groupDeadline = clock_.now() + kPassLimit;
  for (const auto& member : group.value_or(std::vector<GeometryGroupMember>{})) {
    if (member.windowID == source.windowID) continue;
    if (passEnded(groupDeadline)) break;
    const auto matches = elementsNumbered(member.windowID);
    if (matches.size() != 1) continue;
    auto memberURL = readWindowURL(accessibility, matches.front(), urlReads);
    if (memberURL.size() <= kTextByteLimit) observations.emplace_back(member.windowID, std::move(memberURL));
  }

  const auto renumbered = accessibility.windowNumber(sourceElement);
  const auto retitled = textAttribute(accessibility, sourceElement, "AXTitle");
  const auto reread = readWindowURL(accessibility, sourceElement, urlReads);
  if (!renumbered || *renumbered != source.windowID || retitled != title || reread != url) {
    return mappingFailure("sourceWindowChanged", std::move(nativeWindow), std::move(collected));
  }

  const bool stable = !groupText.empty() && geometryGroupText(nativeGeometryGroup(
                                                source, windows->copyWindowListDescriptions(false))) == groupText;
  std::set<std::uint32_t> groupIDs;
  for (const auto& member : group.value_or(std::vector<GeometryGroupMember>{})) groupIDs.insert(member.windowID);
  std::set<std::uint32_t> observedIDs;
  for (const auto& [windowID, observedURL] : observations) observedIDs.insert(windowID);
  const bool complete = group.has_value() && groupIDs == observedIDs;

  std::vector<std::uint32_t> missing;
  for (const auto& member : group.value_or(std::vector<GeometryGroupMember>{})) {
    if (!observedIDs.contains(member.windowID)) missing.push_back(member.windowID);
  }
  std::vector<std::uint32_t> emptyURLs;
  std::vector<std::uint32_t> matching;
  for (const auto& [windowID, observedURL] : observations) {
    if (observedURL.empty()) emptyURLs.push_back(windowID);
    if (!observedURL.empty() && observedURL == url) matching.push_back(windowID);
  }

  JsonArray reasons;
  if (!group) {
    reasons.emplace_back("nativeGeometryInventoryUnavailable");
  } else if (!stable) {
    reasons.emplace_back("nativeGeometryGroupChanged");
  }
  if (!complete) reasons.emplace_back("geometryGroupObservationIncomplete");
  if (!emptyURLs.empty()) reasons.emplace_back("windowURLUnavailable");
  if (matching.size() >= 2) reasons.emplace_back("duplicateWindowURL");
  bool truncated = false;
  auto missingList = numbersOf(missing, truncated);
  auto emptyList = numbersOf(emptyURLs, truncated);
  auto matchingList = numbersOf(matching, truncated);
  if (truncated) reasons.emplace_back("diagnosticWindowIDsTruncated");
  const bool unique = stable && complete && !url.empty() && emptyURLs.empty() && matching.size() == 1;

  JsonArray urlAttributeReads;
  for (auto& [windowID, record] : urlReads) urlAttributeReads.emplace_back(std::move(record));
  JsonObject diagnostic{{"reasons", std::move(reasons)},
                        {"axWindowCount", elements->size()},
                        {"identifiedAXWindowCount", identified.size()},
                        {"geometryGroupWindowCount", group ? group->size() : 0},
                        {"missingObservationWindowIDs", std::move(missingList)},
                        {"emptyURLWindowIDs", std::move(emptyList)},
                        {"matchingURLWindowIDs", std::move(matchingList)},
                        {"windowIDListsTruncated", truncated},
                        {"urlAttributeReads", std::move(urlAttributeReads)}};
  for (auto& [name, value] : collected) diagnostic.insert_or_assign(name, std::move(value));
  return {{"status", "observed"},
          {"title", *title},
          {"url", url},
          {"nativeWindow", std::move(nativeWindow)},
          {"mappingDiagnostic", std::move(diagnostic)},
          {"urlUniqueInProcess", false},
          {"geometryGroup", groupText},
          {"urlUniqueInGeometryGroup", unique}};
}

}  // namespace wayfern
