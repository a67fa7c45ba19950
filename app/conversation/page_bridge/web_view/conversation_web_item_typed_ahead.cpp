// `ConversationWebItem::typeIntoComposer`: what the person typed while this page was being prepared goes
// into its composer as they typed it there: each message they sent with Return is sent, in turn, and the
// text after the last one stays in the composer for them to go on with. The view takes the keyboard after
// the page was asked, so the keys that follow come after that text.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "app/conversation/page_bridge/web_view/conversation_page_call.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_item.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {

namespace {

// A message is sent only from an empty composer, so that nothing already there goes with it; one the page
// does not send (it cannot yet) stays in the composer with what follows it.
constexpr const char* kTypeIntoComposerBody = R"(
if (window.WayfernDocumentGeneration !== generation) return 'stale';
const input = document.querySelector('textarea.composer-input');
if (!input || input.disabled || !input.form) return 'unavailable';
const messages = JSON.parse(sent);
while (messages.length > 0 && input.value === '') {
  input.value = messages.shift();
  input.form.requestSubmit();
}
input.value = [input.value, ...messages, unsent].filter((part) => part !== '').join('\n');
// The keys that follow go on from here, before the page itself may have the window's focus.
input.focus({preventScroll: true});
input.setSelectionRange(input.value.length, input.value.length);
input.dispatchEvent(new Event('input', {bubbles: true}));
return 'typed';
)";

}  // namespace

void ConversationWebItem::typeIntoComposer(const std::vector<std::string>& sent, const std::string& unsent) {
  if (!generation_ || webView_ == nullptr) return;
  foundation::JsonArray messages;
  for (const auto& message : sent) messages.emplace_back(message);
  const auto encoded = foundation::writeJson(foundation::Json(std::move(messages)));
  if (!encoded) return;
  callConversationPageFunction(webView_, kTypeIntoComposerBody,
                               {{"generation", generation_->text()}, {"sent", *encoded}, {"unsent", unsent}},
                               [](ConversationPageCallOutcome) {});
  gtk_widget_grab_focus(GTK_WIDGET(webView_));
}

}  // namespace wayfern
