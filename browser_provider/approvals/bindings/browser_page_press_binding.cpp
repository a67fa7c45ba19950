#include "browser_provider/approvals/bindings/browser_page_press_binding.hpp"

#include <array>

#include "foundation/json/string_enum.hpp"

namespace browser_provider {

namespace {

using Key = BrowserPagePressKey;

struct KeyRow {
  Key key;
  BrowserPagePressKeyDescriptor descriptor;
};

// The raw value of a key is its `code`.
constexpr std::array<KeyRow, 14> kKeys{{
    {Key::enter, {"Enter", "Enter", 13, "\r"}},
    {Key::escape, {"Escape", "Escape", 27, ""}},
    {Key::tab, {"Tab", "Tab", 9, ""}},
    {Key::space, {"Space", " ", 32, " "}},
    {Key::backspace, {"Backspace", "Backspace", 8, ""}},
    {Key::delete_, {"Delete", "Delete", 46, ""}},
    {Key::home, {"Home", "Home", 36, ""}},
    {Key::end, {"End", "End", 35, ""}},
    {Key::pageUp, {"PageUp", "PageUp", 33, ""}},
    {Key::pageDown, {"PageDown", "PageDown", 34, ""}},
    {Key::arrowLeft, {"ArrowLeft", "ArrowLeft", 37, ""}},
    {Key::arrowUp, {"ArrowUp", "ArrowUp", 38, ""}},
    {Key::arrowRight, {"ArrowRight", "ArrowRight", 39, ""}},
    {Key::arrowDown, {"ArrowDown", "ArrowDown", 40, ""}},
}};

constexpr std::array<Key, 14> kKeyOrder = [] {
  std::array<Key, 14> order{};
  for (std::size_t index = 0; index < kKeys.size(); ++index) order[index] = kKeys[index].key;
  return order;
}();

constexpr foundation::StringEnumTable<BrowserPagePressModifier, 1> kModifiers{{
    {BrowserPagePressModifier::shift, "Shift"},
}};

const KeyRow& rowOf(Key key) { return kKeys[static_cast<std::size_t>(key)]; }

}  // namespace

std::string_view rawValue(BrowserPagePressKey key) { return rowOf(key).descriptor.code; }

std::optional<BrowserPagePressKey> pressKeyFromRawValue(std::string_view rawValue) {
  for (const KeyRow& row : kKeys) {
    if (row.descriptor.code == rawValue) return row.key;
  }
  return std::nullopt;
}

std::span<const BrowserPagePressKey> allPressKeys() { return kKeyOrder; }

BrowserPagePressKeyDescriptor descriptor(BrowserPagePressKey key) { return rowOf(key).descriptor; }

std::string_view rawValue(BrowserPagePressModifier modifier) { return foundation::enumToString(kModifiers, modifier); }

std::optional<BrowserPagePressModifier> pressModifierFromRawValue(std::string_view rawValue) {
  return foundation::enumFromString(kModifiers, rawValue);
}

foundation::Json pressTargetJSONValue(const BrowserPagePressTargetBinding& pressTarget) {
  if (const auto* element = std::get_if<BrowserPageActionElementBinding>(&pressTarget)) {
    return foundation::JsonObject{{"kind", "element"}, {"element", element->jsonValue()}};
  }
  return foundation::JsonObject{{"kind", "currentFocus"}};
}

const BrowserPageMainFrame& BrowserPagePressBinding::sourceDocument() const {
  if (const auto* element = std::get_if<BrowserPageActionElementBinding>(&pressTarget)) return element->mainFrame;
  return std::get<BrowserPagePressCurrentFocusBinding>(pressTarget).mainFrame;
}

foundation::Json BrowserPagePressBinding::jsonValue() const {
  foundation::JsonArray renderedModifiers;
  for (const BrowserPagePressModifier modifier : modifiers) renderedModifiers.emplace_back(rawValue(modifier));
  return foundation::JsonObject{
      {"target", target.jsonValue()},
      {"sourceDocument", sourceDocument().jsonValue()},
      {"pressTarget", pressTargetJSONValue(pressTarget)},
      {"key", rawValue(key)},
      {"modifiers", std::move(renderedModifiers)},
  };
}

}  // namespace browser_provider
