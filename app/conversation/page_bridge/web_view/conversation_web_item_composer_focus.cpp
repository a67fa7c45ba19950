// `ConversationWebItem::focusComposerForNewTask`: the window is made key and the view takes the keyboard
// focus, then a script in the page focuses the composer, waiting for the window's focus to reach the page
// when it has not yet. The person clicking or typing first, or the request expiring, supersedes it.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "app/conversation/page_bridge/web_view/conversation_page_call.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_item.hpp"
#include "app/feedback_telemetry/telemetry/non_fatal_error_recorder.hpp"

namespace wayfern {

namespace {

constexpr const char* kComposerFocusBody = R"(
const attempt = () => {
  if (window.WayfernDocumentGeneration !== generation) return 'stale';
  if (Date.now() >= expiresAt) return 'superseded';
  if (!document.hasFocus()) return 'unfocused';
  const input = document.querySelector('textarea.composer-input');
  if (!input || input.disabled || input.getClientRects().length === 0) return 'unavailable';
  input.focus({preventScroll: true});
  return document.activeElement === input ? 'focused' : 'failed';
};
if (document.hasFocus()) return attempt();
return await new Promise((resolve) => {
  let timer = 0;
  const onFocus = () => settle(attempt());
  const onEnd = () => settle('superseded');
  const settle = (result) => {
    clearTimeout(timer);
    window.removeEventListener('focus', onFocus);
    window.removeEventListener('pagehide', onEnd);
    document.removeEventListener('pointerdown', onEnd, true);
    document.removeEventListener('keydown', onEnd, true);
    resolve(result);
  };
  window.addEventListener('focus', onFocus);
  window.addEventListener('pagehide', onEnd);
  document.addEventListener('pointerdown', onEnd, true);
  document.addEventListener('keydown', onEnd, true);
  timer = setTimeout(onEnd, Math.max(0, expiresAt - Date.now()));
});
)";

ConversationComposerFocusResult composerFocusFailed(ConversationWebItemFailure::Case failure) {
  return ConversationComposerFocusResult::failed(ConversationWebItemFailure(failure));
}

bool composerFocusRequestEnded(const MacOSConversationComposerFocusRequest& request) { return !request.isLive(); }

}  // namespace

void ConversationWebItem::focusComposerForNewTask(std::shared_ptr<const MacOSConversationComposerFocusRequest> request,
                                                  std::function<void(ConversationComposerFocusResult)> completion) {
  using Result = ConversationComposerFocusResult;
  using Failure = ConversationWebItemFailure::Case;
  if (request->monitoringFailed) return completion(composerFocusFailed(Failure::presentationFocusDeliveryFailed));
  if (composerFocusRequestEnded(*request)) return completion(Result::cancelled());
  const auto generation = generation_;
  WebKitWebView* view = webView_;
  GtkRoot* root = view != nullptr ? gtk_widget_get_root(GTK_WIDGET(view)) : nullptr;
  if (!generation || !GTK_IS_WINDOW(root) || !gtk_widget_get_visible(GTK_WIDGET(root))) {
    return completion(composerFocusFailed(Failure::documentNotReady));
  }
  gtk_window_present(GTK_WINDOW(root));
  const bool tookFocus = gtk_widget_grab_focus(GTK_WIDGET(view));
  if (!tookFocus || !gtk_window_is_active(GTK_WINDOW(root))) {
    return completion(composerFocusFailed(Failure::presentationFocusDeliveryFailed));
  }
  const double expiresAt =
      std::chrono::duration<double, std::milli>(request->expiresAt.time_since_epoch()).count();
  callConversationPageFunction(
      view, kComposerFocusBody, {{"generation", generation->text()}, {"expiresAt", expiresAt}},
      [weak = weak_from_this(), request, generation, view, completion = std::move(completion)](
          ConversationPageCallOutcome outcome) {
        if (!request->isLive()) return completion(Result::cancelled());
        if (outcome.kind == ConversationPageCallOutcome::Kind::failed) {
          recordNonFatalError(reportableErrorFromTextForms("composerFocusScriptFailed",
                                                           "Wayfern.ConversationWebItem.composerFocusScriptFailed",
                                                           outcome.errorCode),
                              "new_task_composer_focus");
          return completion(composerFocusFailed(Failure::presentationFocusDeliveryFailed));
        }
        const auto item = weak.lock();
        if (!item || item->generation_ != generation || item->webView_ != view) {
          return completion(composerFocusFailed(Failure::documentNotCurrent));
        }
        if (outcome.text == "superseded") return completion(Result::cancelled());
        if (outcome.text == "focused") return completion(Result::focused());
        completion(composerFocusFailed(Failure::presentationFocusDeliveryFailed));
      });
}

}  // namespace wayfern
