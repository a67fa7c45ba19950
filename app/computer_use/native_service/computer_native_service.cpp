#include "app/computer_use/native_service/computer_native_service.hpp"

#include <set>

#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "app/computer_use/native_service/computer_failure_projection.hpp"
#include "app/computer_use/native_service/computer_inspect_aliases.hpp"
#include "app/computer_use/native_service/computer_listing_results.hpp"
#include "app/computer_use/request_model/computer_listing_arguments.hpp"
#include "app/computer_use/native_service/computer_public_element_ids.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {

namespace {

// A read's or inspect's failure as the program sees it: the ids it used, the generic projection.
foundation::Json projectedReadFailure(const ComputerInspectFailure& failure, const ComputerPublicElementIDs& publicIDs) {
  return projectInformationUnavailableFailure(rewritePublicElementIDs(failure.jsonValue(), publicIDs, std::nullopt, false));
}

}  // namespace

ComputerToolOutcome ComputerNativeService::encodeResponse(const foundation::Json& value, bool success) {
  auto text = foundation::writeJson(value, {.escapeSlash = false});
  if (!text || !foundation::text::isValidUTF8(*text)) {
    return std::unexpected(ComputerToolDispatchFailure::internalFailure);
  }
  return ComputerToolAnswer{{ComputerToolContentItem::inputText(std::move(*text))}, success};
}

boost::asio::awaitable<ComputerToolOutcome> ComputerNativeService::listApplications(foundation::Json arguments) const {
  if (auto checked = decodeListApplicationsArguments(arguments); !checked) {
    co_return encodeResponse(projectWindowDiscoveryFailure(listApplicationsArgumentFailureJSON(checked.error())), false);
  }
  if (!listApplicationsExecutor) {
    co_return encodeResponse(projectWindowDiscoveryFailure(ComputerListApplicationsFailure{}.jsonValue()), false);
  }
  auto listing = listApplicationsExecutor->execute();
  const auto listed = co_await std::move(listing);
  if (!listed) co_return encodeResponse(projectWindowDiscoveryFailure(listed.error().jsonValue()), false);
  co_return encodeResponse(listApplicationsResultJSON(listed->applications, listed->truncated), true);
}

boost::asio::awaitable<ComputerToolOutcome> ComputerNativeService::listWindows(foundation::Json arguments) const {
  auto request = decodeListWindowsArguments(arguments);
  if (!request) co_return encodeResponse(projectWindowDiscoveryFailure(listWindowsArgumentFailureJSON(request.error())), false);
  if (!listWindowsExecutor) {
    co_return encodeResponse(projectWindowDiscoveryFailure(ComputerListWindowsFailure{}.jsonValue()), false);
  }
  std::optional<std::string> bundleIdentifier;
  if (request->bundleIdentifier) bundleIdentifier = std::string(foundation::text::trimmedWhiteSpace(*request->bundleIdentifier));
  auto listing = listWindowsExecutor->execute(std::move(bundleIdentifier), std::nullopt, request->includeAuxiliary);
  const auto listed = co_await std::move(listing);
  if (!listed) co_return encodeResponse(projectWindowDiscoveryFailure(listed.error().jsonValue()), false);
  std::map<std::string, std::string, std::less<>> instructions;
  if (applicationDescriptions) {
    for (const auto& window : listed->windows) {
      if (const auto* description = applicationDescriptions->description(window.bundleIdentifier)) {
        instructions.emplace(window.bundleIdentifier, *description);
      }
    }
  }
  co_return encodeResponse(listWindowsResultJSON(listed->windows, listed->truncated, instructions), true);
}

boost::asio::awaitable<ComputerToolOutcome> ComputerNativeService::listRelatedWindows(foundation::Json arguments) const {
  const auto windowID = decodeListRelatedWindowsArguments(arguments);
  if (!windowID) {
    co_return encodeResponse(projectInformationUnavailableFailure(listRelatedWindowsArgumentFailureJSON(windowID.error())), false);
  }
  if (!listRelatedWindowsExecutor) {
    ComputerListRelatedWindowsFailure unavailable;
    unavailable.windowID = *windowID;
    co_return encodeResponse(projectInformationUnavailableFailure(unavailable.jsonValue()), false);
  }
  auto listing = listRelatedWindowsExecutor->execute(*windowID);
  const auto listed = co_await std::move(listing);
  if (!listed) co_return encodeResponse(projectInformationUnavailableFailure(listed.error().jsonValue()), false);
  co_return encodeResponse(relatedWindowsJSONValue(listed->related, listed->candidates), true);
}

boost::asio::awaitable<ComputerToolOutcome> ComputerNativeService::readAccessibility(foundation::Json arguments,
                                                                                     ComputerToolCallScope scope) const {
  auto resolving = elementReferenceResolver->resolveRead(*elementIDAliasStore, std::move(arguments), scope);
  auto resolved = co_await std::move(resolving);
  if (!resolved) co_return encodeResponse(resolved.error().jsonValue(), false);
  auto request = ComputerReadAccessibilityRequest::decode(resolved->jsonValue);
  if (!request) co_return encodeResponse(request.error().jsonValue(), false);
  for (const auto& elementID : request->elementIDs) {
    const auto stored = resolved->identityDescriptors.find(elementID.rawValue());
    if (stored != resolved->identityDescriptors.end()) request->identityDescriptorsByElementID.insert(*stored);
  }
  const auto& publicIDs = resolved->publicElementIDs;
  auto reading = readAccessibilityExecutor->read(*request);
  const auto read = co_await std::move(reading);
  if (!read) co_return encodeResponse(projectedReadFailure(read.error(), publicIDs), false);
  if (auto refreshed = refreshReadAliases(*elementIDAliasStore, read->currentElementDescriptors, publicIDs, scope,
                                          request->windowID);
      !refreshed) {
    co_return encodeResponse(refreshed.error().jsonValue(), false);
  }
  auto rendered = rewritePublicElementIDs(read->jsonValue(), publicIDs, std::nullopt, false);
  if (!request->subtreeRootElementID) co_return encodeResponse(rendered, true);
  auto composing = withSubtree(std::move(rendered), *request, publicIDs, scope);
  co_return co_await std::move(composing);
}

boost::asio::awaitable<ComputerToolOutcome> ComputerNativeService::withSubtree(
    foundation::Json rendered, const ComputerReadAccessibilityRequest& request, const ComputerPublicElementIDs& publicIDs,
    const ComputerToolCallScope& scope) const {
  const auto& root = *request.subtreeRootElementID;
  auto inspecting = inspectExecutor->inspect(request.windowID, root);
  const auto subtree = co_await std::move(inspecting);
  if (!subtree) co_return encodeResponse(projectedReadFailure(subtree.error(), publicIDs), false);
  // A root named by an alias must still be the element the alias stood for, not another at its id.
  if (const auto stored = request.identityDescriptorsByElementID.find(root.rawValue());
      stored != request.identityDescriptorsByElementID.end()) {
    const auto current = subtree->referenceDescriptors.find(root.rawValue());
    const bool same = current != subtree->referenceDescriptors.end() && current->second.windowID == stored->second.windowID &&
                      current->second.processID == stored->second.processID &&
                      ComputerElementReferenceDescriptor::isEqual(current->second, stored->second);
    if (!same) {
      ComputerInspectFailure replaced(ComputerInspectFailure::Case::elementUnavailable, request.windowID);
      replaced.elementID = root.rawValue();
      co_return encodeResponse(projectedReadFailure(replaced, publicIDs), false);
    }
  }
  const auto aliased = aliasInspectResult(*subtree, scope);
  if (!aliased) co_return encodeResponse(aliased.error().jsonValue(), false);
  foundation::JsonObject answer;
  if (const auto* object = rendered.ifObject()) {
    answer = *object;
  } else {
    answer.emplace("details", std::move(rendered));
  }
  answer.insert_or_assign("subtree", aliased->jsonValue());
  co_return encodeResponse(foundation::Json(std::move(answer)), true);
}

std::expected<ComputerInspectResult, ComputerElementIDAliasFailure> ComputerNativeService::aliasInspectResult(
    const ComputerInspectResult& result, const ComputerToolCallScope& scope) const {
  for (const auto& elementID : result.elementIDs()) {
    if (!result.referenceDescriptors.contains(elementID)) {
      return std::unexpected(ComputerElementIDAliasFailure::of(ComputerElementIDAliasFailure::Case::invalidSourceElementID, elementID));
    }
  }
  return aliasedInspectResult(result, *elementIDAliasStore, scope);
}

boost::asio::awaitable<std::expected<ComputerAccessibilityResult, ComputerAccessibilityBatchExecutionFailure>>
ComputerNativeService::runAccessibilityBatch(std::uint32_t windowID, std::vector<ComputerAccessibilityAction> actions,
                                             std::int64_t interActionDelayMilliseconds, ComputerToolCallScope scope) const {
  using Failure = ComputerAccessibilityBatchExecutionFailure;
  ComputerAccessibilityResult result;
  const auto count = static_cast<std::int64_t>(actions.size());
  for (std::int64_t index = 0; index < count; ++index) {
    auto action = std::move(actions[static_cast<std::size_t>(index)]);
    if (const auto* alias = std::get_if<ComputerAccessibilityActionTarget::Alias>(&action.target.form)) {
      const auto stored = elementIDAliasStore->resolve(alias->text, scope, windowID);
      if (!stored) co_return std::unexpected(Failure(ComputerAccessibilityAliasResolutionFailure{index, index, stored.error()}));
      auto resolving = elementReferenceResolver->resolve(*stored, alias->text,
                                                         accessibilityBatchRequiresUnchangedState(action.operation, action.attributeName));
      const auto resolved = co_await std::move(resolving);
      if (!resolved) {
        co_return std::unexpected(Failure(ComputerAccessibilityAliasResolutionFailure{
            index, index, ComputerElementIDAliasFailure::resolutionFailed(alias->text, resolved.error())}));
      }
      action.target.form = ComputerAccessibilityActionTarget::Direct{resolved->elementID, resolved->elementSignature};
      action.retainedIdentity = resolved->retainedIdentity;
    }
    auto executing = accessibilityExecutor->execute(std::move(action), index, index, windowID, true);
    const auto executed = co_await std::move(executing);
    if (!executed) co_return std::unexpected(Failure(executed.error()));
    if (executed->scroll) result.scrolls.push_back(*executed->scroll);
    if (executed->revealed) result.revealedElements.push_back(*executed->revealed);
    if (executed->valueWrite) result.valueWrites.push_back(*executed->valueWrite);
    if (executed->selection) result.textSelections.push_back(*executed->selection);
    if (executed->menuPreparation) result.menuPreparations.push_back(*executed->menuPreparation);
    if (index + 1 == count) break;
    ComputerAccessibilityFailure cancelled(ComputerAccessibilityFailure::Case::cancelled, index + 1, index + 1);
    cancelled.windowID = windowID;
    if ((co_await boost::asio::this_coro::cancellation_state).cancelled() != boost::asio::cancellation_type::none) {
      co_return std::unexpected(Failure(cancelled));
    }
    if (interActionDelayMilliseconds <= 0) continue;
    bool pauseCancelled = false;
    try {
      co_await clock->sleepFor(std::chrono::milliseconds(interActionDelayMilliseconds));
    } catch (const boost::system::system_error& error) {
      if (error.code() != boost::asio::error::operation_aborted) throw;
      pauseCancelled = true;
    }
    if (pauseCancelled) co_return std::unexpected(Failure(cancelled));
  }
  co_return result;
}

boost::asio::awaitable<void> ComputerNativeService::release(AgentRuntimeGeneration generation, ThreadID threadID,
                                                            AgentTurnID turnID) const {
  if (viewImageComputerUseExecutor) {
    auto releasing = viewImageComputerUseExecutor->releaseScope({ComputerVisualStepExecutionScope::Runtime{generation, threadID, turnID}});
    co_await std::move(releasing);
  }
  if (!screenCapturePermissionPrompter) co_return;
  auto withdrawing = screenCapturePermissionPrompter->withdrawPrompt({generation, threadID, turnID});
  co_await std::move(withdrawing);
}

boost::asio::awaitable<void> ComputerNativeService::releaseThread(AgentRuntimeGeneration generation, ThreadID threadID) const {
  if (!scanScrollExecutor) co_return;
  auto releasing = scanScrollExecutor->releaseScopes(std::move(generation), std::move(threadID));
  co_await std::move(releasing);
}

boost::asio::awaitable<void> ComputerNativeService::shutdown() const {
  if (axEnablement) {
    auto restoring = axEnablement->restoreAll();
    co_await std::move(restoring);
  }
  elementIDAliasStore->removeAll();
  if (viewImageComputerUseExecutor) {
    auto stopping = viewImageComputerUseExecutor->shutDown();
    co_await std::move(stopping);
  }
  if (scanScrollExecutor) {
    auto releasing = scanScrollExecutor->releaseRuntimeScopes();
    co_await std::move(releasing);
  }
  if (captureArtifactWriter) {
    auto removing = captureArtifactWriter->removeWrittenFolders();
    co_await std::move(removing);
  }
  if (screenCapturePermissionPrompter) {
    auto cancelling = screenCapturePermissionPrompter->cancelAllPrompts();
    co_await std::move(cancelling);
  }
}

}  // namespace wayfern
