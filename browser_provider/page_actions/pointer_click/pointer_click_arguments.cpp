#include "browser_provider/page_actions/pointer_click/pointer_click_arguments.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string>

#include "browser_provider/page_actions/frame/page_action_frame.hpp"
#include "browser_provider/page_actions/frame/pointer_modifiers.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {
namespace {

using foundation::Json;

constexpr std::array<std::string_view, 5> kClickKeys{"target", "x", "y", "button", "modifiers"};
constexpr std::array<std::string_view, 4> kDoubleClickKeys{"target", "x", "y", "modifiers"};

std::optional<double> coordinate(const Json& value) {
  if (const auto* number = value.ifNumber()) return *number;
  if (const auto* number = value.ifInteger()) return static_cast<double>(*number);
  if (const auto* number = value.ifUnsignedInteger()) return static_cast<double>(*number);
  return std::nullopt;
}

bool keysFit(const foundation::JsonObject& object, std::span<const std::string_view> allowed) {
  return object.contains("target") && object.contains("x") && object.contains("y") &&
         std::ranges::all_of(object, [&](const auto& member) { return std::ranges::find(allowed, member.first) != allowed.end(); });
}

}  // namespace

std::expected<BrowserPagePointerClickRequest, BrowserProgramFailure> decodePointerClickArguments(
    const Json& arguments, std::int64_t clickCount, std::string_view method) {
  const std::string prefix = "browser." + std::string(method);
  if (clickCount != 1 && clickCount != 2) return std::unexpected(pageActionViolation(prefix + " click count invalid"));
  const auto invalid = [&] { return std::unexpected(pageActionViolation(prefix + " arguments invalid")); };
  const auto* object = arguments.ifObject();
  if (object == nullptr) return invalid();
  if (!keysFit(*object, clickCount == 1 ? std::span<const std::string_view>(kClickKeys)
                                        : std::span<const std::string_view>(kDoubleClickKeys))) {
    return invalid();
  }
  const auto x = coordinate(*foundation::findMember(*object, "x"));
  const auto y = coordinate(*foundation::findMember(*object, "y"));
  if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) return invalid();

  BrowserPagePointerClickRequest request;
  request.point = {*x, *y};
  request.clickCount = clickCount;
  if (const auto* button = foundation::findMember(*object, "button"); button != nullptr && button->ifString()) {
    const auto named = foundation::caseFromName<BrowserPagePointerButton>(*button->ifString());
    if (!named) return std::unexpected(pageActionViolation(prefix + " button invalid"));
    request.button = *named;
  }
  auto target = decodePageTarget(*foundation::findMember(*object, "target"), method);
  if (!target) return std::unexpected(std::move(target.error()));
  request.target = std::move(*target);
  auto modifiers = decodePointerModifiers(foundation::findMember(*object, "modifiers"));
  if (!modifiers) return std::unexpected(std::move(modifiers.error()));
  request.modifiers = *modifiers;
  return request;
}

}  // namespace browser_provider
