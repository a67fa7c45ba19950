#pragma once
// A key press sends one key, optionally with Shift, to an element (focused first) or to whatever has the
// focus in the document the user approved.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"
#include "browser_provider/page_state/page_identity/browser_page_main_frame.hpp"
#include "browser_provider/page_state/page_identity/browser_page_target.hpp"

namespace browser_provider {

// The only keys a press may send, in the order of the list of all keys.
enum class BrowserPagePressKey {
  enter, escape, tab, space, backspace, delete_, home, end, pageUp, pageDown, arrowLeft, arrowUp, arrowRight, arrowDown
};

// The key event values DevTools expects for one key; `text` is empty for keys that produce none.
struct BrowserPagePressKeyDescriptor {
  std::string_view code;
  std::string_view key;
  int virtualKeyCode = 0;
  std::string_view text;
  friend bool operator==(const BrowserPagePressKeyDescriptor&, const BrowserPagePressKeyDescriptor&) = default;
};

// "Enter", "Escape", ... as programs pass them and renderings show them; case-sensitive.
std::string_view rawValue(BrowserPagePressKey key);
std::optional<BrowserPagePressKey> pressKeyFromRawValue(std::string_view rawValue);
std::span<const BrowserPagePressKey> allPressKeys();
BrowserPagePressKeyDescriptor descriptor(BrowserPagePressKey key);

// Raw value "Shift".
enum class BrowserPagePressModifier { shift };
std::string_view rawValue(BrowserPagePressModifier modifier);
std::optional<BrowserPagePressModifier> pressModifierFromRawValue(std::string_view rawValue);

struct BrowserPagePressElementRequest {
  std::string snapshotID;
  std::string elementReference;
  friend bool operator==(const BrowserPagePressElementRequest&, const BrowserPagePressElementRequest&) = default;
};
struct BrowserPagePressCurrentFocusRequest {
  friend bool operator==(const BrowserPagePressCurrentFocusRequest&, const BrowserPagePressCurrentFocusRequest&) = default;
};
using BrowserPagePressTargetRequest = std::variant<BrowserPagePressElementRequest, BrowserPagePressCurrentFocusRequest>;

struct BrowserPagePressRequest {
  BrowserPageTarget target;
  BrowserPagePressTargetRequest pressTarget;
  BrowserPagePressKey key = BrowserPagePressKey::enter;
  std::vector<BrowserPagePressModifier> modifiers;
  friend bool operator==(const BrowserPagePressRequest&, const BrowserPagePressRequest&) = default;
};

// The key goes to the focused element of this document.
struct BrowserPagePressCurrentFocusBinding {
  BrowserPageMainFrame mainFrame;
  friend bool operator==(const BrowserPagePressCurrentFocusBinding&, const BrowserPagePressCurrentFocusBinding&) = default;
};
// Same case with equal payloads are equal (element bindings by their own equality).
using BrowserPagePressTargetBinding = std::variant<BrowserPagePressCurrentFocusBinding, BrowserPageActionElementBinding>;

// {"kind": "element", "element"} or {"kind": "currentFocus"}.
foundation::Json pressTargetJSONValue(const BrowserPagePressTargetBinding& pressTarget);

struct BrowserPagePressBinding {
  BrowserPageTarget target;
  BrowserPagePressTargetBinding pressTarget;
  BrowserPagePressKey key = BrowserPagePressKey::enter;
  std::vector<BrowserPagePressModifier> modifiers;

  // The element's document, or the recorded document of the current focus.
  const BrowserPageMainFrame& sourceDocument() const;
  // {"target", "sourceDocument", "pressTarget", "key", "modifiers"}; "modifiers" is always an array.
  foundation::Json jsonValue() const;
  friend bool operator==(const BrowserPagePressBinding&, const BrowserPagePressBinding&) = default;
};

}  // namespace browser_provider
