#pragma once
// Sets the value of one accessibility-addressed form control through the control's own native setters and
// tells whether the value is in place or only a click can apply it (a tab not yet selected). Values are
// program data that may be secret: they go to the page and into the digest, never into a log.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/accessibility/text_actions/procedure/ax_text_action.hpp"

namespace browser_provider {

extern const AXTextActionMember kAXSetValueMember;

struct CorvaneZurireviAXValueSetter {
  enum class Outcome { done, needsClick };

  // "done" and "needs-click", exactly.
  static std::string_view rawValue(Outcome outcome);
  static std::optional<Outcome> outcomeFromRawValue(std::string_view raw);

  static std::expected<Outcome, BrowserProgramFailure> setValue(
      PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageActionElementBinding& binding,
      const std::string& value, BrowserProgramInvocationContext& invocation,
      const std::optional<CorvaneZurireviAXFrameTextAction>& frameAction);
};

}  // namespace browser_provider
