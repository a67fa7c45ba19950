#include "app/conversation/information_block_preview/conversation_information_block_preview_presenter.hpp"

#include <webkit/webkit.h>

#include <algorithm>
#include <limits>

#include "app/conversation/information_block_preview/conversation_information_block_file_request.hpp"
#include "app/conversation/page_bridge/archive/conversation_web_bundle_loader.hpp"
#include "app/conversation/page_bridge/document/conversation_page_globals.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_kit_warmup.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

constexpr const char* kInvalidRequest = "invalidLocalFileOpenRequest";
constexpr const char* kOpenFailed = "localFileOpenFailed";
constexpr int kMinimumWidth = 420;
constexpr int kMinimumHeight = 300;

bool isOpenedDispositionText(const std::string& disposition) {
  return disposition == "openedWithDefaultApplication" || disposition == "openedWithSelectedApplication" ||
         disposition == "openedInFinder";
}

// Owns one reference to the reply and to the context its value is made in.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  PendingReply(WebKitScriptMessageReply* pending, JSCContext* valueContext)
      : reply(webkit_script_message_reply_ref(pending)), context(JSC_CONTEXT(g_object_ref(valueContext))) {}
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void fail(const char* text) { webkit_script_message_reply_return_error_message(reply, text); }
  void answer(const std::string& disposition) {
    const auto json = foundation::writeJson(
        foundation::JsonObject{{"opened", isOpenedDispositionText(disposition)}, {"disposition", disposition}});
    JSCValue* value = jsc_value_new_from_json(context, json->c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }
};

std::optional<std::int32_t> positiveLine(std::optional<std::int64_t> value, bool& refused) {
  if (!value) return std::nullopt;
  if (*value < 1 || *value > std::numeric_limits<std::int32_t>::max()) refused = true;
  return refused ? std::nullopt : std::optional<std::int32_t>(static_cast<std::int32_t>(*value));
}

}  // namespace

struct ConversationInformationBlockPreviewPresenter::State : std::enable_shared_from_this<State> {
  struct Preview {
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;  // a reference of its own, until the preview is detached
    std::string generation;
    WayfernLanguage language = WayfernLanguage::english;
    MacOSConversationLocalFileAccess files;
    bool navigated = false;
  };

  std::filesystem::path resources;
  std::shared_ptr<ConversationInformationBlockFileOpening> opening;
  std::vector<Preview> previews;

  Preview* byView(WebKitWebView* view) {
    const auto found = std::ranges::find(previews, view, &Preview::view);
    return found == previews.end() ? nullptr : &*found;
  }
  bool containsDocument(WebKitWebView* view, const std::string& generation) {
    const Preview* preview = byView(view);
    return preview != nullptr && preview->generation == generation && gtk_widget_get_root(GTK_WIDGET(view)) != nullptr;
  }
  void detach(Preview& preview);
  void fileRequest(WebKitWebView* view, JSCValue* value, WebKitScriptMessageReply* reply);
  static boost::asio::awaitable<void> carryOut(std::weak_ptr<State> weak, WebKitWebView* view,
                                               ConversationInformationBlockFileRequest request,
                                               std::shared_ptr<PendingReply> reply);
};

namespace {

struct ViewData {
  std::weak_ptr<ConversationInformationBlockPreviewPresenter::State> state;
  WebKitWebView* view;
  static void free(gpointer data, GClosure*) { delete static_cast<ViewData*>(data); }
};

using PreviewState = ConversationInformationBlockPreviewPresenter::State;

gboolean decidePreviewPolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                             gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  const auto state = static_cast<ViewData*>(data)->state.lock();
  auto* preview = state ? state->byView(view) : nullptr;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  // The page itself, once; nothing else loads, in the view or in a frame of it.
  if (preview != nullptr && !preview->navigated && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      uri != nullptr && std::string_view(uri) == kConversationDocumentURL) {
    preview->navigated = true;
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void previewLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED) gtk_widget_set_visible(GTK_WIDGET(view), TRUE);
}

gboolean previewFileRequest(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  const auto* viewData = static_cast<ViewData*>(data);
  if (const auto state = viewData->state.lock()) {
    state->fileRequest(viewData->view, value, reply);
  } else {
    webkit_script_message_reply_return_error_message(reply, kInvalidRequest);
  }
  return TRUE;
}

void previewWindowDestroyed(GtkWidget* window, gpointer data) {
  const auto state = static_cast<ViewData*>(data)->state.lock();
  if (!state) return;
  const auto found = std::ranges::find(state->previews, GTK_WINDOW(window), &PreviewState::Preview::window);
  if (found == state->previews.end()) return;
  state->detach(*found);
  g_object_unref(found->view);
  state->previews.erase(found);
}

}  // namespace

void PreviewState::detach(Preview& preview) {
  g_signal_handlers_disconnect_by_func(preview.view, reinterpret_cast<gpointer>(&decidePreviewPolicy), nullptr);
  g_signal_handlers_disconnect_by_func(preview.view, reinterpret_cast<gpointer>(&previewLoadChanged), nullptr);
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(preview.view);
  g_signal_handlers_disconnect_by_func(manager, reinterpret_cast<gpointer>(&previewFileRequest), nullptr);
  webkit_user_content_manager_unregister_script_message_handler(manager, kFileHandlerName, nullptr);
  g_signal_handlers_disconnect_by_func(preview.window, reinterpret_cast<gpointer>(&previewWindowDestroyed), nullptr);
}

void PreviewState::fileRequest(WebKitWebView* view, JSCValue* value, WebKitScriptMessageReply* reply) {
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  // Only the preview's page loads in its view, frames never (see the navigation policy), so a message
  // of a registered view whose address is the page's comes from the page's main frame.
  const Preview* preview = byView(view);
  const char* address = webkit_web_view_get_uri(view);
  if (preview == nullptr || address == nullptr || std::string_view(address) != kConversationDocumentURL ||
      !jsc_value_is_object(value) || jsc_value_is_array(value)) {
    return pending->fail(kInvalidRequest);
  }
  gchar* text = jsc_value_to_json(value, 0);
  const std::string json = text != nullptr ? text : "";
  g_free(text);
  if (json.empty() || json.size() > kMaximumFileRequestBytes) return pending->fail(kInvalidRequest);
  foundation::JsonReadOptions options;
  options.maximumDepth = 16;
  const auto body = foundation::readJson(json, options);
  const auto request = body ? ConversationInformationBlockFileRequest::read(*body) : std::nullopt;
  if (!request || request->generation != preview->generation || gtk_widget_get_root(GTK_WIDGET(view)) == nullptr) {
    return pending->fail(kInvalidRequest);
  }
  foundation::spawnTask(GLibMainContextExecutor{}, carryOut(weak_from_this(), view, *request, std::move(pending)),
                        "information block file request");
}

boost::asio::awaitable<void> PreviewState::carryOut(std::weak_ptr<State> weak, WebKitWebView* view,
                                                    ConversationInformationBlockFileRequest request,
                                                    std::shared_ptr<PendingReply> reply) {
  bool refused = false;
  const auto line = positiveLine(request.line, refused);
  const auto column = positiveLine(request.column, refused);
  const auto state = weak.lock();
  const Preview* preview = state ? state->byView(view) : nullptr;
  if (refused || (column && !line) || preview == nullptr) co_return reply->fail(kOpenFailed);
  const auto opening = state->opening;
  const MacOSConversationLocalFileAccess files = preview->files;
  std::expected<std::string, std::string> outcome = std::unexpected(std::string("unknown action"));
  if (!request.action) {
    outcome = co_await opening->openWithApplication(files, request.path, line, column);
  } else if (*request.action == "menu" || *request.action == "openWith") {
    if (!request.clientX || !request.clientY) co_return reply->fail(kOpenFailed);
    ConversationInformationBlockFileMenuRequest menu{request.path, line, column, *request.action == "openWith",
                                                     *request.clientX, *request.clientY, view, preview->language,
                                                     [weak, view, generation = request.generation] {
                                                       const auto held = weak.lock();
                                                       return held && held->containsDocument(view, generation);
                                                     }};
    outcome = co_await opening->presentMenu(files, std::move(menu));
  }
  if (!outcome) co_return reply->fail(kOpenFailed);
  reply->answer(*outcome);
}

ConversationInformationBlockPreviewPresenter& ConversationInformationBlockPreviewPresenter::shared(
    const std::filesystem::path& resourcesDirectory, std::shared_ptr<ConversationInformationBlockFileOpening> files) {
  static auto* presenter = new ConversationInformationBlockPreviewPresenter(resourcesDirectory, std::move(files));
  return *presenter;
}

ConversationInformationBlockPreviewPresenter::ConversationInformationBlockPreviewPresenter(
    std::filesystem::path resourcesDirectory, std::shared_ptr<ConversationInformationBlockFileOpening> files)
    : state_(std::make_shared<State>()) {
  state_->resources = std::move(resourcesDirectory);
  state_->opening = std::move(files);
}

ConversationInformationBlockPreviewPresenter::~ConversationInformationBlockPreviewPresenter() {
  auto previews = std::exchange(state_->previews, {});
  for (auto& preview : previews) {
    state_->detach(preview);
    gtk_window_destroy(preview.window);
    g_object_unref(preview.view);
  }
}

bool ConversationInformationBlockPreviewPresenter::present(const ConversationInformationBlock& block,
                                                           const std::string& languageCode) {
  const WayfernLanguage language = wayfernLanguageFromLocaleIdentifier(languageCode).value_or(WayfernLanguage::english);
  const foundation::Uuid generation = foundation::Uuid::random();
  const auto script = informationBlockPreviewScript(generation, foundation::Uuid::random(), languageCode, block);
  if (!script) return false;

  ConversationWebKitWarmup::PreparedView prepared(state_->resources);
  WebKitWebView* view = prepared.releaseView();
  gtk_widget_set_direction(GTK_WIDGET(view), isRightToLeft(language) ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  WebKitUserScript* globals = webkit_user_script_new(script->c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, globals);
  webkit_user_script_unref(globals);
  const GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view, &clear);
  gtk_widget_set_visible(GTK_WIDGET(view), FALSE);
  gtk_widget_set_size_request(GTK_WIDGET(view), kMinimumWidth, kMinimumHeight);

  const std::weak_ptr<State> weak = state_;
  g_signal_connect_data(view, "decide-policy", G_CALLBACK(&decidePreviewPolicy), new ViewData{weak, view}, &ViewData::free,
                        GConnectFlags{});
  g_signal_connect(view, "load-changed", G_CALLBACK(&previewLoadChanged), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kFileHandlerName, nullptr);
  g_signal_connect_data(manager, "script-message-with-reply-received::wayfernInformationBlockFile",
                        G_CALLBACK(&previewFileRequest), new ViewData{weak, view}, &ViewData::free, GConnectFlags{});

  GtkWindow* window = GTK_WINDOW(gtk_window_new());
  gtk_window_set_title(window, block.title.c_str());
  gtk_window_set_default_size(window, kWindowWidth, kWindowHeight);
  // The preview keeps the reference it was made with: a window destroys its child before it says it is
  // destroyed, and the view's handlers are taken off it then.
  gtk_window_set_child(window, GTK_WIDGET(view));
  g_signal_connect_data(window, "destroy", G_CALLBACK(&previewWindowDestroyed), new ViewData{weak, view},
                        &ViewData::free, GConnectFlags{});
  state_->previews.push_back({window, view, generation.text(), language, MacOSConversationLocalFileAccess{}, false});

  webkit_web_view_load_uri(view, std::string(kConversationDocumentURL).c_str());
  gtk_window_present(window);
  return true;
}

std::vector<WebKitWebView*> ConversationInformationBlockPreviewPresenter::openViews() const {
  std::vector<WebKitWebView*> views;
  for (const auto& preview : state_->previews) views.push_back(preview.view);
  return views;
}

std::optional<std::string> ConversationInformationBlockPreviewPresenter::generationOf(WebKitWebView* view) const {
  const auto* preview = state_->byView(view);
  return preview ? std::optional<std::string>(preview->generation) : std::nullopt;
}

}  // namespace wayfern
