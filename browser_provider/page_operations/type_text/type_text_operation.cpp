#include "browser_provider/page_operations/type_text/type_text_operation.hpp"

#include <exception>

#include "browser_provider/locator/element_objects/element_object_primitives.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/prepared_sessions/frames/prepared_main_frame_read.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"
#include "browser_provider/prepared_sessions/runner/untrusted_page_result.hpp"
#include "browser_provider/values/failure/step_failure.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Session = CorvaneZurireviDebuggerPageSession;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr std::string_view kInsertText = "Input.insertText";

Session typingSession(PageSessionConnection& connection, const foundation::Clock& clock,
                      const BrowserPageTarget& target) {
  return Session(connection, clock, target, CorvaneZurireviPageOperation::typeText,
                 clock.now() + kTypeTextOperationTime);
}

std::expected<void, Failure> sameDocument(Session& session, const BrowserPageTextInputBinding& binding,
                                          const BrowserProgramActionApprovalRequest& approval, std::string reason) {
  auto mainFrame = fetchFrameTree(session);
  if (!mainFrame) return std::unexpected(std::move(mainFrame.error()));
  if (*mainFrame == binding.sourceDocument) return {};
  return std::unexpected(Failure::actionApprovalStale(approval.method, approval.operationDigest, std::move(reason),
                                                      binding.target.jsonValue()));
}

std::expected<void, Failure> insertText(Session& session, const BrowserPageTextInputBinding& binding) {
  auto answer = session.sendCommand(kInsertText, JsonObject{{"text", binding.text}});
  if (!answer) return std::unexpected(std::move(answer.error()));
  if (answer->ifObject() == nullptr || !answer->ifObject()->empty()) {
    return std::unexpected(Failure::zurireviResponseInvalid(std::string(kInsertText), "text input response invalid"));
  }
  return {};
}

bool approvedFor(const BrowserProgramActionApprovalRequest& approval, const BrowserPageTextInputRequest& request) {
  const auto* binding = approval.textInputBinding();
  return binding != nullptr && binding->target == request.target && binding->text == request.text;
}

}  // namespace

std::expected<BrowserPageTextInputBinding, Failure> readTextInputBinding(PageSessionConnection& connection,
                                                                         const foundation::Clock& clock,
                                                                         const BrowserPageTextInputRequest& request) {
  auto session = typingSession(connection, clock, request.target);
  auto mainFrame = runMainFrameRead(session);
  if (!mainFrame) return std::unexpected(std::move(mainFrame.error()));
  return BrowserPageTextInputBinding{request.target, std::move(*mainFrame), request.text};
}

std::expected<void, Failure> insertTextInPageSession(Session& session, const BrowserPageTextInputBinding& binding,
                                                     const BrowserProgramActionApprovalRequest& approval,
                                                     BrowserProgramInvocationContext& invocation) {
  if (auto current = sameDocument(session, binding, approval, "page-document-changed-before-text-input"); !current) {
    return current;
  }
  // References taken before the text no longer resolve, whatever the text then does.
  invocation.invalidatePageState(binding.target);
  if (auto current = sameDocument(session, binding, approval, "page-document-changed-before-text-dispatch");
      !current) {
    return current;
  }
  const auto outcomeUnknown = [&](std::string reason) {
    return Failure::outcomeUnknownAfterDispatch(approval.method, approval.operationDigest, std::move(reason),
                                                binding.target.jsonValue());
  };
  std::expected<void, Failure> inserted;
  try {
    inserted = insertText(session, binding);
  } catch (const std::exception&) {
    return std::unexpected(outcomeUnknown("Input.insertText: unexpected input failure"));
  }
  // A request the broker never finished writing cannot have reached the page.
  if (inserted || inserted.error().brokerRequestNotFullyWritten()) return inserted;
  return std::unexpected(
      replaceStepFailure(inserted.error(), outcomeUnknown("Input.insertText: " + inserted.error().code())));
}

std::expected<void, Failure> runTextInputDispatch(Session& session, const BrowserPageTextInputBinding& binding,
                                                  const BrowserProgramActionApprovalRequest& approval,
                                                  BrowserProgramInvocationContext& invocation) {
  return runPrepared(session, [&](Session& prepared) {
    return insertTextInPageSession(prepared, binding, approval, invocation);
  });
}

std::expected<BrowserProgramJSONValue, Failure> performTypeText(PageSessionConnection& connection,
                                                                const foundation::Clock& clock,
                                                                const BrowserPageTextInputRequest& request,
                                                                const BrowserProgramActionApprovalRequest& approval,
                                                                BrowserProgramInvocationContext& invocation) {
  if (!approvedFor(approval, request)) {
    return std::unexpected(
        Failure::workerProtocolViolation("page.typeText approved binding does not match request"));
  }
  const auto& binding = *approval.textInputBinding();
  const auto start = clock.now();
  auto session = typingSession(connection, clock, request.target);
  if (auto typed = runTextInputDispatch(session, binding, approval, invocation); !typed) {
    return std::unexpected(std::move(typed.error()));
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start).count();
  return typeTextResultJSON(binding, static_cast<std::int64_t>(elapsed));
}

BrowserProgramJSONValue typeTextResultJSON(const BrowserPageTextInputBinding& binding,
                                           std::int64_t elapsedMilliseconds) {
  return untrustedPageResult(
      {
          {"status", "succeeded"},
          {"target", binding.target.jsonValue()},
          {"operation", "typeText"},
          {"sourceDocument", binding.sourceDocument.jsonValue()},
          {"textLength", static_cast<std::int64_t>(foundation::text::utf16Length(binding.text))},
          {"input", JsonObject{{"tabActivation", "notDispatched"},
                               {"focus", "currentFocus"},
                               {"dispatch", kInsertText},
                               {"responseObserved", true}}},
      },
      elapsedMilliseconds, JsonArray{"browser.page.inspect", "browser.page.visibleText", "browser.page.screenshot"});
}

}  // namespace browser_provider
