#include "browser_provider/page_actions/key_press/press_arguments.hpp"

#include <array>
#include <string_view>

#include "browser_provider/page_actions/frame/snapshot_element_reference.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using foundation::Json;
using foundation::JsonObject;

std::unexpected<Failure> pressViolation(std::string message) {
  return std::unexpected(Failure::workerProtocolViolation(std::move(message)));
}

bool hasExactKeys(const JsonObject& object, std::initializer_list<std::string_view> keys) {
  if (object.size() != keys.size()) return false;
  for (const auto key : keys) {
    if (!object.contains(key)) return false;
  }
  return true;
}

const std::string* pressReference(const JsonObject& object, std::string_view key) {
  const auto* text = foundation::findString(object, key);
  return text != nullptr && isValidSnapshotReference(*text) ? text : nullptr;
}

}  // namespace

std::expected<BrowserPagePressTargetRequest, Failure> decodePressTarget(const Json& value) {
  const auto* object = value.ifObject();
  const auto* kind = object != nullptr ? foundation::findString(*object, "kind") : nullptr;
  if (kind == nullptr) return pressViolation("browser.page.press pressTarget invalid");
  if (*kind == "currentFocus") {
    if (object->size() != 1) return pressViolation("browser.page.press currentFocus target invalid");
    return BrowserPagePressCurrentFocusRequest{};
  }
  if (*kind != "element") return pressViolation("browser.page.press pressTarget kind invalid");
  const auto* snapshot = hasExactKeys(*object, {"kind", "snapshotId", "elementRef"})
                             ? pressReference(*object, "snapshotId")
                             : nullptr;
  const auto* reference = snapshot != nullptr ? pressReference(*object, "elementRef") : nullptr;
  if (reference == nullptr) return pressViolation("browser.page.press element target invalid");
  return BrowserPagePressElementRequest{*snapshot, *reference};
}

std::expected<std::vector<BrowserPagePressModifier>, Failure> decodePressModifiers(const Json* value) {
  if (value == nullptr) return std::vector<BrowserPagePressModifier>{};
  const auto* list = value->ifArray();
  const auto* only = list != nullptr && list->size() == 1 ? list->front().ifString() : nullptr;
  if (only == nullptr || *only != rawValue(BrowserPagePressModifier::shift)) {
    return pressViolation("browser.page.press modifiers must be omitted or exactly ['Shift']");
  }
  return std::vector<BrowserPagePressModifier>{BrowserPagePressModifier::shift};
}

std::expected<BrowserPagePressRequest, Failure> decodePressArguments(const Json& arguments) {
  const auto* object = arguments.ifObject();
  const bool keysFit = object != nullptr &&
                       (hasExactKeys(*object, {"target", "pressTarget", "key"}) ||
                        hasExactKeys(*object, {"target", "pressTarget", "key", "modifiers"}));
  const auto* keyName = keysFit ? foundation::findString(*object, "key") : nullptr;
  const auto key = keyName != nullptr ? pressKeyFromRawValue(*keyName) : std::nullopt;
  if (!key) return pressViolation("browser.page.press arguments invalid");
  auto target = decodePageTarget(*foundation::findMember(*object, "target"), "page.press");
  if (!target) return std::unexpected(std::move(target.error()));
  auto pressTarget = decodePressTarget(*foundation::findMember(*object, "pressTarget"));
  if (!pressTarget) return std::unexpected(std::move(pressTarget.error()));
  auto modifiers = decodePressModifiers(foundation::findMember(*object, "modifiers"));
  if (!modifiers) return std::unexpected(std::move(modifiers.error()));
  return BrowserPagePressRequest{std::move(*target), std::move(*pressTarget), *key, std::move(*modifiers)};
}

}  // namespace browser_provider
