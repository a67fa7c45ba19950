#pragma once
// What differs between the element actions that hold an element object: the failure case each reports
// and the kinds and flags it reports for each step. The commands and their checks are the same for all.
#include <functional>
#include <string>

#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

// The steps of an element object that report a failure of the action's own case.
enum class ElementObjectStep { resolution, scriptResult, focus, release };

struct ElementObjectInstance {
  BrowserProgramFailure::Case failureCase;
  // The action's failure for `step`, with the dispatch flags an unfinished action reports.
  std::function<BrowserProgramFailure(ElementObjectStep step, std::string evidence)> failure;
  // The evidence of a DOM.focus answer that is not an empty object.
  std::string focusResponseEvidence;
  bool supportsFrameScope = true;
  // After an action body that succeeded, the failure a failed release becomes, given whether input was
  // dispatched; none where the release failure is thrown as it is.
  std::function<BrowserProgramFailure(std::string evidence, bool inputDispatched)> releaseAfterAction;
};

// Fill and type: pageFillFailed.
ElementObjectInstance fillElementObjects();
// Key press: pagePressFailed; its focus verification checks script results itself.
ElementObjectInstance pressElementObjects();
// Native select: pageSelectFailed; after its dispatch every event counts as sent.
ElementObjectInstance selectElementObjects();
// Element scroll: pageScrollFailed with the flags its caller has reached; no frame scopes.
struct ScrollDispatchFlags {
  bool pageMayHaveScrolled = false;
  bool pointerMoveDispatched = false;
  bool wheelDispatched = false;
};
ElementObjectInstance scrollElementObjects(ScrollDispatchFlags flags);
// Element click: pageClickFailed, `scrolled` as its caller has it. The click resolves and checks its object
// itself; only the release goes through these primitives.
ElementObjectInstance clickElementObjects(bool scrolled);

}  // namespace browser_provider
