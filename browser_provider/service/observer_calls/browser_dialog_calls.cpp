#include "browser_provider/service/observer_calls/browser_dialog_calls.hpp"

#include "browser_provider/approvals/dialog_response/dialog_response_approval.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/service/observer_calls/dialog_guard_methods.hpp"
#include "browser_provider/service/observer_calls/dialog_response_rules.hpp"
#include "browser_provider/service/observer_calls/persistent_observer_keys.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using Kind = BrowserDialogFailureKind;

Failure dialogFailed(Kind kind, std::string evidence, const BrowserPageTarget& target) {
  return Failure::browserDialogFailed(kind, std::move(evidence), target.jsonValue(), false);
}

Failure bindingInvalid(std::string evidence, const BrowserPageTarget& target) {
  return dialogFailed(Kind::bindingInvalid, std::move(evidence), target);
}

// The tab a guarded call names; none when the call names none (its own decoding reports that).
std::expected<std::optional<BrowserPageTarget>, BrowserProgramFailure> guardedTarget(
    std::string_view method, BrowserDialogGuardRole role, const BrowserProgramJSONValue& arguments) {
  if (role == BrowserDialogGuardRole::tabsClose) {
    auto connection = decodeConnectionTarget(arguments, {"tabId"});
    if (!connection) return std::unexpected(std::move(connection.error()));
    const auto* tabID = arguments.find("tabId");
    if (tabID == nullptr) {
      return std::unexpected(Failure::workerProtocolViolation("tabs.close requires tabId before dialog observation"));
    }
    auto tab = requirePositiveChromeIdentifier(*tabID, "tabId");
    if (!tab) return std::unexpected(std::move(tab.error()));
    return BrowserPageTarget{connection->browserInstanceID, connection->connectionID, *tab};
  }
  const auto* target = arguments.find("target");
  if (target == nullptr) return std::nullopt;
  auto decoded = decodePageTarget(*target, method);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  return std::move(*decoded);
}

}  // namespace

BrowserDialogCalls::BrowserDialogCalls(BrowserConnectionCache& cache,
                                       std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker)
    : registry_(
          cache, std::move(broker), [this](const std::string& key) { dropHandlesOf(key); },
          [](const BrowserPageTarget& target, std::string evidence) {
            return bindingInvalid(std::move(evidence), target);
          },
          [](const BrowserPageTarget& target) {
            return bindingInvalid("persistent-dialog-observer-limit-exceeded", target);
          }) {}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> BrowserDialogCalls::execute(
    const BrowserOwnedCall& call) {
  if (call.invocation != nullptr && call.method == "browser.page.getJsDialog") {
    return executeGetJsDialog(call.arguments, *call.invocation);
  }
  if (call.invocation != nullptr && call.method == "browser.dialog.respond") {
    return executeDialogRespond(call.arguments, *call.invocation, call.approvedAction);
  }
  return std::unexpected(Failure::browserMethodUnavailable(std::string(call.method)));
}

std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure>
BrowserDialogCalls::prepareApproval(std::string_view method, const BrowserProgramJSONValue& arguments,
                                    std::string_view programSubcallID, BrowserProgramInvocationContext& invocation,
                                    BrowserConnectionAcquiring&) {
  if (method != "browser.dialog.respond") {
    return std::unexpected(Failure::browserMethodUnavailable(std::string(method)));
  }
  auto checked = checkResponse(arguments, invocation);
  if (!checked) return std::unexpected(std::move(checked.error()));
  auto request =
      makeDialogResponseApprovalRequest(checked->request, checked->handle.binding, arguments, programSubcallID);
  if (!request) return std::unexpected(std::move(request.error()));
  return std::move(*request);
}

std::expected<void, BrowserProgramFailure> BrowserDialogCalls::guardCall(std::string_view method,
                                                                         const BrowserProgramJSONValue& arguments) {
  const BrowserDialogGuardRole role = dialogGuardRole(method);
  if (role == BrowserDialogGuardRole::unguarded) return {};
  if (role != BrowserDialogGuardRole::tabsClose && arguments.ifObject() == nullptr) return {};
  auto target = guardedTarget(method, role, arguments);
  if (!target) return std::unexpected(std::move(target.error()));
  if (!*target) return {};
  const std::string key = dialogObserverKey(**target);
  auto observer = registry_.findOrStart(**target, key);
  if (!observer) return std::unexpected(std::move(observer.error()));
  if (role == BrowserDialogGuardRole::observeOnly) return {};
  auto state = (*observer)->currentState();
  if (!state) return std::unexpected(std::move(state.error()));
  pruneActiveDialogHandles(key, *state);
  if (*state) return std::unexpected(bindingInvalid("dialog-open-before-side-effect-dispatch", **target));
  return {};
}

void BrowserDialogCalls::keepListedTargets(const std::vector<BrowserConnectionBrokerTarget>&) {
  registry_.sweepStale();
}

void BrowserDialogCalls::tearDown() {
  registry_.stopAll();
  handles_.clear();
}

std::optional<BrowserProgramFailure> BrowserDialogCalls::removeDialogObserver(const BrowserPageTarget& target) {
  return registry_.drop(dialogObserverKey(target), true);
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> BrowserDialogCalls::executeGetJsDialog(
    const BrowserProgramJSONValue& arguments, BrowserProgramInvocationContext& invocation) {
  const auto* object = arguments.ifObject();
  if (object == nullptr || object->size() != 1 || arguments.find("target") == nullptr) {
    return std::unexpected(Failure::workerProtocolViolation("page.getJsDialog arguments invalid"));
  }
  auto target = decodePageTarget(*arguments.find("target"), "page.getJsDialog");
  if (!target) return std::unexpected(std::move(target.error()));
  const std::string key = dialogObserverKey(*target);
  const bool established = registry_.hasHealthy(key);
  auto observer = registry_.findOrStart(*target, key);
  if (!observer) return std::unexpected(std::move(observer.error()));
  if (auto tab = revalidateDialogTargetTab(*target); !tab) return std::unexpected(std::move(tab.error()));
  auto state = (*observer)->currentState();
  if (!state) return std::unexpected(std::move(state.error()));
  pruneActiveDialogHandles(key, *state);
  if (*state) {
    const BrowserPersistentDialogState& open = **state;
    BrowserDialogBinding binding{foundation::Uuid::random().lowercaseText(),
                                 open.generationID,
                                 invocation.invocationID(),
                                 *target,
                                 open.sourceDocument,
                                 open.type,
                                 open.message,
                                 open.defaultPrompt,
                                 open.url};
    if (handles_.size() >= kActiveHandleLimit) {
      return std::unexpected(bindingInvalid("active-dialog-handle-limit-exceeded", *target));
    }
    auto json = binding.programDialogJSONValue();
    const std::string identifier = binding.identifier;
    handles_.insert_or_assign(identifier, BrowserActiveDialogHandle{std::move(binding), key});
    return json;
  }
  if (established) return BrowserProgramJSONValue(nullptr);
  return std::unexpected(dialogFailed(Kind::observationUnavailable,
                                      "getJsDialog-established-observation-without-proof-about-a-pre-existing-modal",
                                      *target));
}

std::expected<BrowserDialogCalls::CheckedResponse, BrowserProgramFailure> BrowserDialogCalls::checkResponse(
    const BrowserProgramJSONValue& arguments, BrowserProgramInvocationContext& invocation) {
  auto request = decodeDialogResponseRequest(arguments);
  if (!request) return std::unexpected(std::move(request.error()));
  const auto handle = handles_.find(request->dialogID);
  const auto observer = handle != handles_.end() ? registry_.find(handle->second.observerKey) : nullptr;
  if (handle == handles_.end() || handle->second.binding.invocationID != invocation.invocationID() ||
      !(handle->second.binding.target == request->target) || !observer) {
    return std::unexpected(bindingInvalid("dialog-handle-not-active-in-this-js-call", request->target));
  }
  CheckedResponse checked{std::move(*request), handle->second, observer};
  if (auto tab = revalidateDialogTargetTab(checked.request.target); !tab) {
    return std::unexpected(std::move(tab.error()));
  }
  if (auto current = observer->checkDialogStillCurrent(checked.handle.binding); !current) {
    return std::unexpected(std::move(current.error()));
  }
  if (auto rules = checkDialogResponseRules(checked.request, checked.handle); !rules) {
    return std::unexpected(std::move(rules.error()));
  }
  return checked;
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> BrowserDialogCalls::executeDialogRespond(
    const BrowserProgramJSONValue& arguments, BrowserProgramInvocationContext& invocation,
    const BrowserProgramActionApprovalRequest* approved) {
  auto checked = checkResponse(arguments, invocation);
  if (!checked) return std::unexpected(std::move(checked.error()));
  auto rebuilt = makeDialogResponseApprovalRequest(checked->request, checked->handle.binding, arguments,
                                                   approved != nullptr ? approved->programSubcallID : "");
  if (!rebuilt) return std::unexpected(std::move(rebuilt.error()));
  if (approved == nullptr || !(*approved == *rebuilt)) {
    return std::unexpected(Failure::workerProtocolViolation("browser.dialog.respond approval binding invalid"));
  }
  handles_.erase(checked->request.dialogID);
  return checked->observer->respond(checked->handle.binding, checked->request, *rebuilt);
}

std::expected<void, BrowserProgramFailure> BrowserDialogCalls::revalidateDialogTargetTab(
    const BrowserPageTarget& target) {
  auto connection = registry_.cache().acquireCachedConnection({target.browserInstanceID, target.connectionID});
  if (!connection) return std::unexpected(std::move(connection.error()));
  auto exists = observedTabExists(registry_.broker(), target);
  if (exists && *exists) return {};
  const std::string key = dialogObserverKey(target);
  if (exists) {
    if (auto failure = registry_.drop(key, true)) return std::unexpected(std::move(*failure));
    return std::unexpected(bindingInvalid("target-tab-closed-or-replaced", target));
  }
  const Failure& failure = exists.error();
  if (isGoneTabFailure(failure)) {
    if (auto cleanup = registry_.drop(key, true)) return std::unexpected(std::move(*cleanup));
  }
  if (mustReachCallerUnchanged(failure)) return std::unexpected(failure);
  const std::string code = failure.code();
  return std::unexpected(failure.mapInnermostFailure(
      [&](const Failure&) { return bindingInvalid("target-tab-revalidation-failed:" + code, target); }));
}

void BrowserDialogCalls::pruneActiveDialogHandles(const std::string& observerKey,
                                                  const std::optional<BrowserPersistentDialogState>& current) {
  std::erase_if(handles_, [&](const auto& entry) {
    const BrowserActiveDialogHandle& handle = entry.second;
    return handle.observerKey == observerKey && (!current || handle.binding.generationID != current->generationID);
  });
}

void BrowserDialogCalls::dropHandlesOf(std::string_view observerKey) {
  std::erase_if(handles_, [&](const auto& entry) { return entry.second.observerKey == observerKey; });
}

}  // namespace browser_provider
