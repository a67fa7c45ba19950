#include "browser_provider/page_operations/native_select/select_execution.hpp"

#include <exception>
#include <string>
#include <vector>

#include "browser_provider/locator/element_objects/element_object_primitives.hpp"
#include "browser_provider/locator/frame_scope/verification/browser_locator_frame_verification.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/values/failure/step_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Kind = BrowserPageSelectFailureKind;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

struct SelectDispatch {
  CorvaneZurireviDebuggerPageSession& session;
  const BrowserPageSelectBinding& select;
  const BrowserProgramActionApprovalRequest& approval;
  const ElementObject& element;

  Failure outcomeUnknown(std::string reason) const {
    return Failure::outcomeUnknownAfterDispatch(approval.method, approval.operationDigest, std::move(reason),
                                                select.element.target.jsonValue());
  }
};

std::expected<void, Failure> verifyFrame(const SelectDispatch& dispatch) {
  if (!dispatch.select.element.frameScope) return {};
  return resolveTargetFrame(dispatch.session, *dispatch.select.element.frameScope);
}

bool flag(const JsonObject& value, std::string_view name) {
  const auto found = value.find(name);
  return found != value.end() && found->second.ifBool() != nullptr && *found->second.ifBool();
}

// The page function sent, with its frame checked before and after; any failure may follow a change.
std::expected<BrowserProgramJSONValue, Failure> sendDispatch(const SelectDispatch& dispatch) {
  const auto sent = [&]() -> std::expected<BrowserProgramJSONValue, Failure> {
    if (auto live = verifyFrame(dispatch); !live) return std::unexpected(std::move(live.error()));
    const auto expected = encodedData(selectExpectationJSON(dispatch.select));
    if (!expected) return std::unexpected(dispatch.outcomeUnknown("select expectation not encodable"));
    auto answer = callElementScript(dispatch.session, dispatch.element,
                                    ElementScriptCall{selectDispatchScript(), foundation::Json(*expected), true});
    if (!answer) return answer;
    if (auto live = verifyFrame(dispatch); !live) return std::unexpected(std::move(live.error()));
    return answer;
  };
  std::expected<BrowserProgramJSONValue, Failure> answer;
  try {
    answer = sent();
  } catch (const std::exception&) {
    return std::unexpected(dispatch.outcomeUnknown("Runtime.callFunctionOn(select): unexpected failure"));
  }
  if (answer) return answer;
  return std::unexpected(replaceStepFailure(
      answer.error(), dispatch.outcomeUnknown("Runtime.callFunctionOn(select): " + answer.error().code())));
}

std::expected<void, Failure> dispatchSelect(const SelectDispatch& dispatch) {
  auto answer = sendDispatch(dispatch);
  if (!answer) return std::unexpected(std::move(answer.error()));
  auto value = readCallFunctionValue(selectElementObjects(), *answer, "select action");
  if (!value) {
    return std::unexpected(
        replaceStepFailure(value.error(), dispatch.outcomeUnknown("post-select response: " + value.error().code())));
  }
  return checkSelectDispatchOutcome(*value, dispatch.select);
}

std::expected<void, Failure> selectBody(const SelectDispatch& dispatch) {
  if (auto live = verifyFrame(dispatch); !live) return live;
  auto mainFrame = fetchFrameTree(dispatch.session);
  if (!mainFrame) return std::unexpected(std::move(mainFrame.error()));
  if (*mainFrame != dispatch.select.element.mainFrame) {
    return std::unexpected(Failure::actionApprovalStale(dispatch.approval.method, dispatch.approval.operationDigest,
                                                        "page-document-changed-before-select-dispatch",
                                                        dispatch.select.element.target.jsonValue()));
  }
  return dispatchSelect(dispatch);
}

}  // namespace

Json selectExpectationJSON(const BrowserPageSelectBinding& select) {
  JsonArray options;
  for (const auto& option : select.control.options) options.push_back(option.jsonValue());
  JsonArray selectedIndexes;
  for (const auto& option : select.resolvedOptions) selectedIndexes.emplace_back(option.index);
  return JsonObject{{"multiple", select.control.multiple},
                    {"required", select.control.required},
                    {"options", std::move(options)},
                    {"selectedIndexes", std::move(selectedIndexes)}};
}

std::expected<void, Failure> checkSelectDispatchOutcome(const JsonObject& outcome,
                                                        const BrowserPageSelectBinding& select) {
  const bool selection = flag(outcome, "selectionDispatched");
  const bool input = flag(outcome, "inputEventDispatched");
  const bool change = flag(outcome, "changeEventDispatched");
  const auto refused = [&](Kind kind, std::string evidence) {
    return std::unexpected(Failure::pageSelectFailed(kind, std::move(evidence), selection, input, change));
  };
  const auto status = outcome.find("status");
  if (status != outcome.end() && status->second.ifString() != nullptr && *status->second.ifString() == "succeeded") {
    std::vector<std::int64_t> selected;
    const auto indexes = outcome.find("selectedIndexes");
    if (indexes != outcome.end() && indexes->second.ifArray() != nullptr) {
      for (const auto& index : *indexes->second.ifArray()) {
        if (const auto position = integerValue(index)) selected.push_back(*position);
      }
    }
    std::vector<std::int64_t> resolved;
    for (const auto& option : select.resolvedOptions) resolved.push_back(option.index);
    const bool listed = indexes != outcome.end() && indexes->second.ifArray() != nullptr && selected == resolved;
    if (selection && input && change && flag(outcome, "verified") && listed) return {};
    return refused(Kind::selectionVerificationFailed, "exact selected option indexes or events were not verified");
  }
  const auto evidence = outcome.find("evidence");
  const bool hasEvidence = evidence != outcome.end() && evidence->second.ifString() != nullptr;
  return refused(selection ? Kind::selectionVerificationFailed : Kind::targetChangedBeforeDispatch,
                 hasEvidence ? *evidence->second.ifString() : "select action returned an invalid terminal state");
}

std::expected<void, Failure> executeSelect(CorvaneZurireviDebuggerPageSession& session,
                                           const BrowserPageSelectBinding& select,
                                           const BrowserProgramActionApprovalRequest& approval) {
  const auto instance = selectElementObjects();
  auto element = resolveElementObject(session, instance, select.element.backendDOMNodeID, select.element.frameScope);
  if (!element) return std::unexpected(std::move(element.error()));
  const SelectDispatch dispatch{session, select, approval, *element};
  std::expected<void, Failure> outcome;
  try {
    outcome = selectBody(dispatch);
  } catch (const std::exception&) {
    outcome = std::unexpected(dispatch.outcomeUnknown("unexpected select dispatch failure"));
  }
  return mergeActionRelease(instance, std::move(outcome), releaseElementObject(session, instance, *element), true);
}

}  // namespace browser_provider
