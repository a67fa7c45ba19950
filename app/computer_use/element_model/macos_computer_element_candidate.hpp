#pragma once
// One element as a walk keeps it: the element's identity, facts, frames and visibility, with the texts
// its descendants gave it and its candidate children; and the texts made of it for the model.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/element_model/element_facts_texts.hpp"
#include "platform/desktop/desktop_geometry.hpp"
#include "app/computer_use/request_model/computer_element_reference.hpp"
#include "platform/accessibility/accessibility_element.hpp"

namespace wayfern {

// The live element inside a retained identity: equal when the elements are equal.
class MacOSComputerNativeElementIdentity final : public ComputerNativeElementIdentity {
 public:
  explicit MacOSComputerNativeElementIdentity(platform::AccessibilityElement element) : element_(std::move(element)) {}
  static ComputerRetainedElementIdentity retaining(platform::AccessibilityElement element);
  // The element behind a retained identity of this kind; nothing for another kind.
  static const platform::AccessibilityElement* elementOf(const ComputerRetainedElementIdentity& identity);

  const platform::AccessibilityElement& element() const { return element_; }
  bool sameElement(const ComputerNativeElementIdentity& other) const override;
  std::size_t elementHash() const override;

 private:
  platform::AccessibilityElement element_;
};

enum class MacOSComputerElementVisibility { visible, offscreen, unknown };

struct MacOSComputerElementCandidate {
  std::optional<ComputerRetainedElementIdentity> retainedIdentity;
  std::string id;
  MacOSComputerElementFacts facts;
  std::optional<platform::DesktopRect> frame;         // screen points
  std::optional<platform::DesktopRect> visibleFrame;  // frame within the clip
  bool exposesBounds = false;
  MacOSComputerElementVisibility visibility = MacOSComputerElementVisibility::visible;
  std::vector<std::string> descendantText;
  std::vector<std::int64_t> childIndices;  // into the walk's candidate list, in the order added
  bool childrenTruncated = false;

  // The element's texts then its descendants' texts, each once, joined with " | "; empty with `content`
  // excluded.
  std::string searchableText(const ComputerAccessibilityTextExclusions& exclusions = {}) const;

  struct Description {
    std::string line;
    bool truncated = false;
  };
  // "checkbox “Wrap lines”; on; focused; Secondary Actions: showMenu": quoted text and secondary actions
  // spend from the result's `budget` of characters.
  Description description(const ComputerAccessibilityTextExclusions& exclusions, std::int64_t& budget) const;

  friend bool operator==(const MacOSComputerElementCandidate&, const MacOSComputerElementCandidate&) = default;
};

}  // namespace wayfern
