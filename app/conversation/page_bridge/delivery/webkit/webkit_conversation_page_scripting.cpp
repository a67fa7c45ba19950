#include "app/conversation/page_bridge/delivery/webkit/webkit_conversation_page_scripting.hpp"

#include <webkit/webkit.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include "foundation/concurrency/deadline.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "platform/main_loop/main_context.hpp"

namespace wayfern {
namespace {

using PageAnswer = std::expected<bool, ConversationPageScriptFailure>;
using PageAnswerSlot = std::shared_ptr<foundation::OneShot<PageAnswer>>;

GVariant* pageArgumentVariant(const VadedJSONValue& value);

GVariant* pageArgumentsVariant(const VadedJSONObject& object) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  for (const auto& [name, member] : object) g_variant_builder_add(&builder, "{sv}", name.c_str(), pageArgumentVariant(member));
  return g_variant_builder_end(&builder);
}

// JSON as the script call's arguments: objects become dictionaries, so the page sees plain objects.
GVariant* pageArgumentVariant(const VadedJSONValue& value) {
  if (const auto* text = value.ifString()) return g_variant_new_string(text->c_str());
  if (const auto* integer = value.ifInteger()) return g_variant_new_int64(*integer);
  if (const auto* unsignedInteger = value.ifUnsignedInteger()) return g_variant_new_uint64(*unsignedInteger);
  if (const auto* number = value.ifNumber()) return g_variant_new_double(*number);
  if (const auto* boolean = value.ifBool()) return g_variant_new_boolean(*boolean);
  if (const auto* object = value.ifObject()) return pageArgumentsVariant(*object);
  if (const auto* array = value.ifArray()) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("av"));
    for (const auto& element : *array) g_variant_builder_add(&builder, "v", pageArgumentVariant(element));
    return g_variant_builder_end(&builder);
  }
  return g_variant_new_maybe(G_VARIANT_TYPE_VARIANT, nullptr);
}

void pageCallFinished(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<PageAnswerSlot> answer(static_cast<PageAnswerSlot*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (!value) {
    (*answer)->resume(std::unexpected(ConversationPageScriptFailure{error ? error->code : 0,
                                                                    error ? error->message : "no value"}));
    if (error) g_error_free(error);
    return;
  }
  const bool isTrue = jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
  g_object_unref(value);
  (*answer)->resume(isTrue);
}

}  // namespace

struct WebKitConversationPageScripting::WeakView {
  GWeakRef reference;
  explicit WeakView(WebKitWebView* view) { g_weak_ref_init(&reference, view); }
  ~WeakView() { g_weak_ref_clear(&reference); }
};

WebKitConversationPageScripting::WebKitConversationPageScripting(WebKitWebView* view, foundation::Clock& clock,
                                                                 foundation::Clock::Duration timeout)
    : view_(std::make_shared<WeakView>(view)), clock_(clock), timeout_(timeout) {}

WebKitConversationPageScripting::~WebKitConversationPageScripting() = default;

boost::asio::awaitable<std::expected<bool, ConversationPageScriptFailure>> WebKitConversationPageScripting::callAsyncFunction(
    std::string body, VadedJSONObject arguments) {
  auto answer = std::make_shared<foundation::OneShot<PageAnswer>>();
  const std::shared_ptr<GCancellable> cancellable(g_cancellable_new(), g_object_unref);
  platform::runOnMainContext([view = view_, body = std::move(body), arguments = std::move(arguments), answer, cancellable] {
    auto* webView = static_cast<WebKitWebView*>(g_weak_ref_get(&view->reference));
    if (!webView) {
      answer->resume(std::unexpected(ConversationPageScriptFailure{kWebViewGoneCode, "the web view is gone"}));
      return;
    }
    // The engine reads the arguments without taking their floating reference: unsunk, every delivery's
    // text stayed allocated for good.
    GVariant* variant = g_variant_ref_sink(pageArgumentsVariant(arguments));
    webkit_web_view_call_async_javascript_function(webView, body.data(), static_cast<gssize>(body.size()), variant,
                                                   nullptr, nullptr, cancellable.get(), pageCallFinished,
                                                   new PageAnswerSlot(answer));
    g_variant_unref(variant);
    g_object_unref(webView);
  });
  auto settled = co_await foundation::withTimeout(clock_, timeout_, answer->wait());
  if (settled) co_return std::move(*settled);
  // A page that never settles must not hold the caller: the call is given up and counts as failed.
  platform::runOnMainContext([cancellable] { g_cancellable_cancel(cancellable.get()); });
  co_return std::unexpected(ConversationPageScriptFailure{
      G_IO_ERROR_TIMED_OUT,
      "the page did not settle the call within " +
          std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(timeout_).count()) +
          " ms; reload the conversation if it stays unresponsive"});
}

}  // namespace wayfern
