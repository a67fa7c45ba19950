#include "app/conversation/page_bridge/web_view/conversation_page_call.hpp"

#include <webkit/webkit.h>

#include <memory>

namespace wayfern {
namespace {

GVariant* pageCallArgumentsVariant(const ConversationPageCallArguments& arguments) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  for (const auto& [name, value] : arguments) {
    GVariant* variant = std::holds_alternative<std::string>(value)
                            ? g_variant_new_string(std::get<std::string>(value).c_str())
                            : g_variant_new_double(std::get<double>(value));
    g_variant_builder_add(&builder, "{sv}", name.c_str(), variant);
  }
  return g_variant_builder_end(&builder);
}

ConversationPageCallOutcome pageCallOutcomeOf(JSCValue* value) {
  ConversationPageCallOutcome outcome;
  if (jsc_value_is_boolean(value) && jsc_value_to_boolean(value)) {
    outcome.kind = ConversationPageCallOutcome::Kind::accepted;
    return outcome;
  }
  outcome.kind = ConversationPageCallOutcome::Kind::answered;
  if (jsc_value_is_string(value)) {
    gchar* text = jsc_value_to_string(value);
    outcome.text = text;
    g_free(text);
  }
  return outcome;
}

}  // namespace

void callConversationPageFunction(WebKitWebView* view, const std::string& body,
                                  const ConversationPageCallArguments& arguments,
                                  std::function<void(ConversationPageCallOutcome)> completion) {
  auto* held = new std::function<void(ConversationPageCallOutcome)>(std::move(completion));
  // The engine reads the arguments without taking their floating reference: unsunk, every call's
  // arguments (a delivery's whole text) stayed allocated for good.
  GVariant* variant = g_variant_ref_sink(pageCallArgumentsVariant(arguments));
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), static_cast<gssize>(body.size()), variant, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(ConversationPageCallOutcome)>> callback(
            static_cast<std::function<void(ConversationPageCallOutcome)>*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value == nullptr) {
          ConversationPageCallOutcome outcome;
          outcome.errorCode = error ? error->code : 0;
          g_clear_error(&error);
          (*callback)(outcome);
          return;
        }
        const ConversationPageCallOutcome outcome = pageCallOutcomeOf(value);
        g_object_unref(value);
        (*callback)(outcome);
      },
      held);
  g_variant_unref(variant);
}

}  // namespace wayfern
