#include "browser_provider/element_actions/text_input/fill_executors.hpp"

#include <exception>

#include "browser_provider/element_actions/text_input/fill_input_steps.hpp"
#include "browser_provider/locator/frame_worlds/frame_owner_focus.hpp"
#include "browser_provider/values/failure/step_failure.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Kind = BrowserPageFillFailureKind;

// The element focused, with focus running down to it through its frame owners.
std::expected<void, Failure> focusElement(const FillDispatch& dispatch) {
  const auto& element = dispatch.fill.element;
  if (auto focused = focusElementObject(dispatch.session, fillElementObjects(), element.backendDOMNodeID,
                                        element.frameScope, dispatch.element);
      !focused) {
    return focused;
  }
  if (auto live = verifyFillFrame(dispatch); !live) return live;
  return confirmFrameOwnerFocus(dispatch.session, element.frameScope);
}

// The main frame still shows the approved document right before input; otherwise the approval is stale.
std::expected<void, Failure> documentBeforeInput(const FillDispatch& dispatch, std::string_view reason) {
  if (auto live = verifyFillFrame(dispatch); !live) return live;
  return verifyFillDocument(dispatch, Failure::actionApprovalStale(dispatch.approval.method,
                                                                   dispatch.approval.operationDigest,
                                                                   std::string(reason),
                                                                   dispatch.fill.element.target.jsonValue()));
}

std::expected<void, Failure> fillBody(const FillDispatch& dispatch, bool& inserted) {
  if (auto focused = focusElement(dispatch); !focused) return focused;
  if (auto selected = selectFillContent(dispatch); !selected) return selected;
  if (auto document = documentBeforeInput(dispatch, "page-document-changed-before-fill-input"); !document) {
    return document;
  }
  if (auto sent = insertFillText(dispatch); !sent) return sent;
  inserted = true;
  return verifyFilledValue(dispatch);
}

// After typing: focus, frame and document as before, any failure an outcome-unknown one.
std::expected<void, Failure> verifyTyped(const FillDispatch& dispatch) {
  std::expected<void, Failure> verified;
  try {
    verified = verifyTypeFocus(dispatch);
    if (verified) verified = verifyFillFrame(dispatch);
    if (verified) verified = verifyFillDocument(dispatch, Failure::documentChanged());
  } catch (const std::exception&) {
    return std::unexpected(dispatch.outcomeUnknown("unexpected post-type verification failure"));
  }
  if (verified) return {};
  return std::unexpected(replaceStepFailure(
      verified.error(), dispatch.outcomeUnknown("post-type verification: " + verified.error().code())));
}

std::expected<void, Failure> typeBody(const FillDispatch& dispatch, bool& inserted) {
  if (auto focused = focusElement(dispatch); !focused) return focused;
  if (auto kept = verifyTypeFocus(dispatch); !kept) return kept;
  if (auto document = documentBeforeInput(dispatch, "page-document-changed-before-type-input"); !document) {
    return document;
  }
  if (auto sent = insertFillText(dispatch); !sent) return sent;
  inserted = true;
  return verifyTyped(dispatch);
}

using Body = std::expected<void, Failure> (*)(const FillDispatch&, bool&);

// The element object held around `body`, released once; an error of a foreign type becomes `beforeInput`
// until the text was inserted and `afterInput` once it was.
std::expected<void, Failure> onElementObject(CorvaneZurireviDebuggerPageSession& session,
                                             const BrowserPageFillBinding& fill,
                                             const BrowserProgramActionApprovalRequest& approval, Body body,
                                             const Failure& beforeInput, std::string_view afterInput) {
  const auto instance = fillElementObjects();
  auto element = resolveElementObject(session, instance, fill.element.backendDOMNodeID, fill.element.frameScope);
  if (!element) return std::unexpected(std::move(element.error()));
  const FillDispatch dispatch{session, fill, approval, *element};
  bool inserted = false;
  std::expected<void, Failure> outcome;
  try {
    outcome = body(dispatch, inserted);
  } catch (const std::exception&) {
    outcome = std::unexpected(inserted ? dispatch.outcomeUnknown(std::string(afterInput)) : beforeInput);
  }
  return mergeActionRelease(instance, std::move(outcome), releaseElementObject(session, instance, *element), inserted);
}

}  // namespace

std::expected<void, Failure> executeFill(CorvaneZurireviDebuggerPageSession& session,
                                         const BrowserPageFillBinding& fill,
                                         const BrowserProgramActionApprovalRequest& approval) {
  return onElementObject(session, fill, approval, fillBody,
                         Failure::pageFillFailed(Kind::selectionFailed, "unexpected pre-input fill failure", false),
                         "unexpected post-input verification failure");
}

std::expected<void, Failure> executeType(CorvaneZurireviDebuggerPageSession& session,
                                         const BrowserPageFillBinding& fill,
                                         const BrowserProgramActionApprovalRequest& approval) {
  return onElementObject(
      session, fill, approval, typeBody,
      Failure::pageFillFailed(Kind::focusVerificationFailed, "unexpected pre-input type failure", false),
      "unexpected post-type verification failure");
}

}  // namespace browser_provider
