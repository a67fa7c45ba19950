#include "app/computer_use/accessibility_executor/accessibility_executor.hpp"

#include <algorithm>

#include "app/computer_use/accessibility_actions/perform_operation.hpp"
#include "app/computer_use/accessibility_actions/text_selection_write.hpp"
#include "app/computer_use/accessibility_actions/value_write.hpp"
#include "app/computer_use/accessibility_reader/element_facts.hpp"
#include "app/computer_use/element_model/element_roles.hpp"
#include "app/computer_use/element_model/element_digests.hpp"
#include "app/computer_use/element_model/macos_computer_element_candidate.hpp"
#include "app/computer_use/element_resolution/retained_element_under_root.hpp"
#include "app/computer_use/input/foreground/menu_bar_items.hpp"
#include "app/computer_use/request_model/computer_scroll_window_routing_failure.hpp"

namespace wayfern {

namespace {

using Direct = ComputerAccessibilityActionTarget::Direct;
using FailureCase = ComputerAccessibilityFailure::Case;
template <typename T>
using ActionResult = std::expected<T, ComputerAccessibilityFailure>;

struct ResolvedTarget {
  platform::AccessibilityElement window;
  platform::AccessibilityElement element;
  MacOSComputerElementFacts facts;
};

// A press or pick the element offers: the presses that a background application may ignore.
bool isOfferedPress(const ComputerAccessibilityAction& action, const MacOSComputerElementFacts& facts) {
  if (action.operation != ComputerAccessibilityActionOperation::performAction || !action.actionName) return false;
  const auto& native = action.actionName->nativeValue();
  return (native == "AXPress" || native == "AXPick") && std::ranges::find(facts.actionNames, native) != facts.actionNames.end();
}

bool intersects(const platform::DesktopRect& a, const platform::DesktopRect& b) {
  return a.x < b.maxX() && b.x < a.maxX() && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

// One call of execute: the action, its direct target and the reader whose deadline bounds it all.
class MacOSComputerAccessibilityExecutor::Attempt {
 public:
  Attempt(const MacOSComputerAccessibilityExecutor& executor, const ComputerAccessibilityAction& action,
          const Direct& target, const MacOSComputerAccessibilityActionContext& context)
      : executor_(executor), parts_(executor.parts_), action_(action), target_(target), context_(context) {
    reader_.client = &parts_.client;
    reader_.clock = &parts_.clock;
    reader_.windowID = context.windowID;
    reader_.deadline = parts_.clock.now() + kActionBudget;
    reader_.includesTextSelection = true;
    reader_.cancellation = context.cancellation;
  }

  ActionResult<MacOSComputerAccessibilityExecution> run(bool allowsActivationPreparation) const {
    // The agent never acts on its own windows: pressing its own approval controls would bypass the user.
    if (parts_.own.processID != 0 && context_.processID == parts_.own.processID) {
      return std::unexpected(prerequisite(reader_.failure(ComputerInspectFailure::Case::selfApplicationUnsupported)));
    }
    // The target and what decides how to act on it are one look: each of its facts asks the target
    // once. The look ends before anything acts, so the action and what follows it read afresh.
    auto look = parts_.client.beginReadScope();
    FOUNDATION_TRY(resolved, resolveTarget(action_.retainedIdentity));
    if (elementSignature(context_.windowID, elementText(), resolved.facts) != target_.signature) {
      return std::unexpected(failure(FailureCase::elementChanged));
    }
    if (allowsActivationPreparation && isOfferedPress(action_, resolved.facts)) {
      // The application's menu bar, or the menu bar inside the window (a GTK window's File, Edit, ...).
      if (target_.elementID.root() == ComputerAccessibilityElementID::Root::menuBar ||
          isMenuBarItem(parts_.client, resolved.element)) {
        look.reset();
        return pressAfterForegroundPreparation(resolved, kMenuBarPreparation);
      }
      // A menu opened behind the person's window would take their pointer and keyboard: it opens in
      // front, where they see it.
      if (isMenuOpeningRole(resolved.facts.role)) {
        look.reset();
        return pressAfterForegroundPreparation(resolved, kMenuPreparation);
      }
      if (context_.isElementClickAccessibilityRoute && resolved.facts.enabled != false) {
        if (auto checked = refuseCatalystPress(resolved.element); !checked) {
          return std::unexpected(std::move(checked).error());
        }
      }
    }
    look.reset();
    return dispatch(resolved);
  }

 private:
  std::string elementText() const { return target_.elementID.rawValue(); }

  ComputerAccessibilityFailure failure(FailureCase kind) const {
    ComputerAccessibilityFailure result(kind, context_.actionIndex, context_.performed);
    result.windowID = context_.windowID;
    result.elementID = elementText();
    return result;
  }
  ComputerAccessibilityFailure prerequisite(ComputerInspectFailure inspection) const {
    auto result = failure(FailureCase::prerequisite);
    result.inspection = std::move(inspection);
    return result;
  }
  ComputerAccessibilityFailure activationFailed(foundation::Json cause) const {
    auto result = failure(FailureCase::activationFocusFailed);
    result.cause = std::move(cause);
    return result;
  }

  // The element the id names. With a retained element (kept by the resolution of an alias or before a
  // foreground preparation), that element while it still lies under the id's root, wherever it moved;
  // else the element at the id's path, which must then be the retained one.
  InspectResult<platform::AccessibilityElement> resolveElement(const platform::AccessibilityElement& window,
                                                               const std::optional<ComputerRetainedElementIdentity>& retained) const {
    if (!retained) return parts_.elementResolver.resolve(target_.elementID, window, context_.processID, reader_);
    FOUNDATION_TRY(underRoot, retainedElementUnderRoot(*retained, target_.elementID, window, reader_));
    if (underRoot) return *underRoot;
    FOUNDATION_TRY(element, parts_.elementResolver.resolve(target_.elementID, window, context_.processID, reader_));
    const auto* kept = MacOSComputerNativeElementIdentity::elementOf(*retained);
    if (kept == nullptr || *kept != element) {
      auto unavailable = reader_.failure(ComputerInspectFailure::Case::elementUnavailable);
      unavailable.elementID = elementText();
      return std::unexpected(std::move(unavailable));
    }
    return element;
  }
  InspectResult<ResolvedTarget> readTarget(const std::optional<ComputerRetainedElementIdentity>& retained) const {
    FOUNDATION_TRY(window,
                   parts_.windowResolver.resolveWindowElement(reader_.windowID, reader_.deadline, reader_.cancellation));
    FOUNDATION_TRY(element, resolveElement(window, retained));
    FOUNDATION_TRY(facts, readElementFacts(element, reader_, parts_.pageScrollDirections));
    COMPUTER_INSPECT_CHECK(reader_.checkCancellationAndDeadline());
    return ResolvedTarget{std::move(window), std::move(element), std::move(facts)};
  }
  ActionResult<ResolvedTarget> resolveTarget(const std::optional<ComputerRetainedElementIdentity>& retained) const {
    auto resolved = readTarget(retained);
    if (!resolved) return std::unexpected(prerequisite(std::move(resolved).error()));
    return std::move(*resolved);
  }

  // What a foreground preparation reports as its stage, and as the operation a control disabled by it
  // could not do.
  struct Preparation {
    std::string_view stage;
    std::string_view disabledOperation;
  };
  static constexpr Preparation kMenuBarPreparation{"menuBarForegroundPreparation", "menuBarItemDisabledAfterForegroundPreparation"};
  static constexpr Preparation kMenuPreparation{"menuForegroundPreparation", "menuControlDisabledAfterForegroundPreparation"};

  // The application ignores a menu-bar press in the background, and a menu opened there would hold the
  // person's input: the window comes to the foreground first, then the element, read again, is pressed
  // by a nested execution that prepares nothing.
  ActionResult<MacOSComputerAccessibilityExecution> pressAfterForegroundPreparation(const ResolvedTarget& before,
                                                                                    const Preparation& preparation) const {
    const auto processID = parts_.client.getPid(before.element);
    if (!processID || *processID < 1) return std::unexpected(failure(FailureCase::elementChanged));
    // Held through the press: its end gives the person back the keyboard the activation took.
    auto moment = parts_.foregroundPreparer.prepare(*processID, context_.windowID);
    if (!moment) {
      return std::unexpected(
          activationFailed(foundation::JsonObject{{"stage", std::string(preparation.stage)}, {"detail", moment.error()}}));
    }
    // The element pressed after the preparation is the one found before it, wherever the window's
    // coming forward moved it.
    const auto kept = MacOSComputerNativeElementIdentity::retaining(before.element);
    FOUNDATION_TRY(after, resolveTarget(kept));
    // Before the signature, which signs the enabled state too: a disabled item is the finding to report.
    if (after.facts.enabled == false) {
      auto disabled = failure(FailureCase::operationUnavailable);
      disabled.operation = std::string(preparation.disabledOperation);
      return std::unexpected(std::move(disabled));
    }
    const auto signature = elementSignature(context_.windowID, elementText(), after.facts);
    if (signature != elementSignature(context_.windowID, elementText(), before.facts)) {
      return std::unexpected(failure(FailureCase::elementChanged));
    }
    auto again = action_;
    again.target = ComputerAccessibilityActionTarget{Direct{target_.elementID, signature}};
    again.retainedIdentity = kept;
    FOUNDATION_TRY(execution, executor_.execute(again, context_, false));
    execution.menuPreparation = context_.actionIndex;
    return execution;
  }

  // An application that exhibits the tablet toolkit's behaviour takes a click-delivered press only while a
  // background focus lease makes it report itself frontmost; this desktop's background focus (a sent
  // FocusIn) makes no application frontmost, so such a press is refused unattempted. No application here
  // reports that behaviour: AT-SPI has no such attribute, so the read finds it absent.
  ActionResult<void> refuseCatalystPress(const platform::AccessibilityElement& element) const {
    auto checked = reader_.checkCancellationAndDeadline();
    if (!checked) return std::unexpected(prerequisite(std::move(checked).error()));
    const auto processID = parts_.client.getPid(element);
    if (!processID || *processID < 1) {
      auto unavailable = reader_.failure(ComputerInspectFailure::Case::elementUnavailable);
      unavailable.elementID = elementText();
      return std::unexpected(prerequisite(std::move(unavailable)));
    }
    auto catalyst = reader_.readBool(parts_.client.applicationElement(*processID), "_AXExhibitsMacCatalystBehavior",
                                     ComputerAccessibilityAttribute::catalystBehavior);
    if (!catalyst) return std::unexpected(prerequisite(std::move(catalyst).error()));
    if (*catalyst != true) return {};
    return std::unexpected(activationFailed(
        ComputerScrollWindowRoutingFailure::of(ComputerScrollWindowRoutingFailure::Case::frameworkUnavailable)
            .jsonValue()));
  }

  ActionResult<MacOSComputerAccessibilityExecution> dispatch(const ResolvedTarget& resolved) const {
    const MacOSComputerAccessibilityOperation operation{
        action_, elementText(), resolved.element, resolved.facts, reader_, parts_.own, context_.actionIndex,
        context_.performed};
    MacOSComputerAccessibilityExecution execution;
    switch (action_.operation) {
      case ComputerAccessibilityActionOperation::selectText: {
        FOUNDATION_TRY(selection, selectAccessibilityText(operation, parts_.operations));
        execution.selection = std::move(selection);
        break;
      }
      case ComputerAccessibilityActionOperation::setValue: {
        FOUNDATION_TRY(written, writeAccessibilityValue(operation, parts_.operations));
        execution.valueWrite = std::move(written);
        break;
      }
      case ComputerAccessibilityActionOperation::reveal: {
        FOUNDATION_TRY(revealed, parts_.revealExecutor.reveal(
                                     operation, [&] { return sight(resolved.element); }, target_.elementID));
        execution.revealed = std::move(revealed);
        break;
      }
      case ComputerAccessibilityActionOperation::performAction:
      case ComputerAccessibilityActionOperation::scrollByPage:
      case ComputerAccessibilityActionOperation::setAttribute: {
        FOUNDATION_TRY(scroll, performAccessibilityOperation(operation, parts_.operations));
        execution.scroll = std::move(scroll);
        break;
      }
    }
    return execution;
  }

  // A fresh read of the element being revealed: its id must still name it, and it shows when it is not
  // hidden and its frame meets the window's.
  InspectResult<MacOSComputerRevealSighting> sight(const platform::AccessibilityElement& revealing) const {
    FOUNDATION_TRY(window,
                   parts_.windowResolver.resolveWindowElement(reader_.windowID, reader_.deadline, reader_.cancellation));
    FOUNDATION_TRY(element, resolveElement(window, action_.retainedIdentity));
    MacOSComputerRevealSighting sighting;
    sighting.sameElement = element == revealing;
    if (!sighting.sameElement) return sighting;
    FOUNDATION_TRY(windowFrame, reader_.readFrameRequired(window));
    FOUNDATION_TRY(frame, reader_.readFrame(element));
    FOUNDATION_TRY(hidden, reader_.isHidden(element));
    sighting.windowFrame = windowFrame;
    sighting.frame = frame;
    sighting.visible = !hidden && frame && intersects(*frame, windowFrame);
    return sighting;
  }

  const MacOSComputerAccessibilityExecutor& executor_;
  const MacOSComputerAccessibilityExecutorParts& parts_;
  const ComputerAccessibilityAction& action_;
  const Direct& target_;
  const MacOSComputerAccessibilityActionContext& context_;
  MacOSComputerAccessibilityReader reader_;
};

std::expected<MacOSComputerAccessibilityExecution, ComputerAccessibilityFailure> MacOSComputerAccessibilityExecutor::execute(
    const ComputerAccessibilityAction& action, const MacOSComputerAccessibilityActionContext& context,
    bool allowsActivationPreparation) const {
  const auto* target = std::get_if<Direct>(&action.target.form);
  if (!target) {
    ComputerAccessibilityFailure unresolved(FailureCase::unresolvedElementID, context.actionIndex, context.performed);
    unresolved.windowID = context.windowID;
    return std::unexpected(std::move(unresolved));
  }
  return Attempt(*this, action, *target, context).run(allowsActivationPreparation);
}

}  // namespace wayfern
