#include "app/bug_report/window/bug_report_presenter.hpp"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <map>

#include "app/bug_report/session/bug_report_session.hpp"
#include "app/bug_report/window/bug_report_page_globals.hpp"
#include "app/bug_report/window/bug_report_page_resources.hpp"
#include "app/bug_report/window/bug_report_page_scheme.hpp"
#include "app/bug_report/window/bug_report_window_title.hpp"
#include "app/shared_ui/web_view_typing/keys_before_presses.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/json/json_text.hpp"
#include "platform/desktop/gtk/work_area_placement.hpp"

namespace wayfern {
namespace {

constexpr const char* kInvalidRequest = "invalidReportRequest";
constexpr std::size_t kMaximumMessageBytes = 64 * 1024 * 1024;  // three pictures of 10 MiB as Base64, and the text
constexpr int kWindowWidth = 600;
constexpr int kWindowHeight = 560;
constexpr int kMinimumWidth = 400;
constexpr int kMinimumHeight = 420;

bool isAllowedSource(std::string_view source) { return source == "settings" || source == "conversation"; }

bool showsPage(WebKitWebView* view) {
  const char* address = webkit_web_view_get_uri(view);
  return address != nullptr && std::string_view(address) == kBugReportPageURL;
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

  void fail() { webkit_script_message_reply_return_error_message(reply, kInvalidRequest); }
  void answer(const foundation::JsonObject& object) {
    const auto json = foundation::writeJson(object);
    if (!json) return fail();
    JSCValue* value = jsc_value_new_from_json(context, json->c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }
};

// The message's body as a JSON object, when it is one.
std::optional<foundation::JsonObject> messageBody(JSCValue* value) {
  if (!jsc_value_is_object(value) || jsc_value_is_array(value)) return std::nullopt;
  gchar* text = jsc_value_to_json(value, 0);
  const std::string json = text != nullptr ? text : "";
  g_free(text);
  if (json.empty() || json.size() > kMaximumMessageBytes) return std::nullopt;
  auto body = foundation::readJson(json);
  if (!body || body->ifObject() == nullptr) return std::nullopt;
  return std::move(*body->ifObject());
}

}  // namespace

struct BugReportPresenter::State : std::enable_shared_from_this<State> {
  struct Entry {
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;  // a reference of its own
    std::shared_ptr<BugReportSession> session;
    bool pageLoadAllowed = false;  // the one navigation the window starts
  };

  Services services;
  std::map<std::string, Entry, std::less<>> entries;

  Entry* byView(WebKitWebView* view) {
    for (auto& [key, entry] : entries) {
      if (entry.view == view) return &entry;
    }
    return nullptr;
  }
  void tearDown(Entry& entry);
  void message(WebKitWebView* view, JSCValue* value, WebKitScriptMessageReply* reply);
};

namespace {

using State = BugReportPresenter::State;

struct ViewData {
  std::weak_ptr<State> state;
  WebKitWebView* view;
  static void free(gpointer data, GClosure*) { delete static_cast<ViewData*>(data); }
};

gboolean decidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                      gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  const auto state = static_cast<ViewData*>(data)->state.lock();
  auto* entry = state ? state->byView(view) : nullptr;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* address = request ? webkit_uri_request_get_uri(request) : nullptr;
  // Only the load the window started: a frame asking for the page itself is refused too.
  if (entry != nullptr && entry->pageLoadAllowed && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      address != nullptr && std::string_view(address) == kBugReportPageURL) {
    entry->pageLoadAllowed = false;
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// The view starts hidden, so that the window shows no half-drawn page.
void loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED) gtk_widget_set_visible(GTK_WIDGET(view), TRUE);
}

gboolean scriptMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  const auto* viewData = static_cast<ViewData*>(data);
  if (const auto state = viewData->state.lock()) {
    state->message(viewData->view, value, reply);
  } else {
    webkit_script_message_reply_return_error_message(reply, kInvalidRequest);
  }
  return TRUE;
}

// Pictures for the report: PNG and JPEG files, never folders.
gboolean chooseFiles(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer data) {
  const auto state = static_cast<ViewData*>(data)->state.lock();
  auto* entry = state ? state->byView(view) : nullptr;
  if (entry == nullptr || !showsPage(view)) {
    webkit_file_chooser_request_cancel(request);
    return TRUE;
  }
  // Titled like its window, in the same language: untitled, it showed the program's name.
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(gtk_window_get_title(entry->window), entry->window,
                                                              GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  GtkFileFilter* pictures = gtk_file_filter_new();
  gtk_file_filter_set_name(pictures, "PNG, JPEG");
  gtk_file_filter_add_mime_type(pictures, "image/png");
  gtk_file_filter_add_mime_type(pictures, "image/jpeg");
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), pictures);
  gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), pictures);
  g_object_unref(pictures);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser),
                                       webkit_file_chooser_request_get_select_multiple(request));
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  g_object_set_data_full(G_OBJECT(chooser), "request", g_object_ref(request), g_object_unref);
  g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer) {
                     auto* asked = WEBKIT_FILE_CHOOSER_REQUEST(g_object_get_data(G_OBJECT(dialog), "request"));
                     GListModel* files = response == GTK_RESPONSE_ACCEPT
                                             ? gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog))
                                             : nullptr;
                     std::vector<std::string> paths;
                     for (guint index = 0; files != nullptr && index < g_list_model_get_n_items(files); ++index) {
                       GFile* file = G_FILE(g_list_model_get_item(files, index));
                       if (gchar* path = g_file_get_path(file)) {
                         paths.emplace_back(path);
                         g_free(path);
                       }
                       g_object_unref(file);
                     }
                     if (files != nullptr) g_object_unref(files);
                     if (paths.empty()) {
                       webkit_file_chooser_request_cancel(asked);
                     } else {
                       std::vector<const gchar*> list;
                       for (const auto& path : paths) list.push_back(path.c_str());
                       list.push_back(nullptr);
                       webkit_file_chooser_request_select_files(asked, list.data());
                     }
                     gtk_native_dialog_destroy(dialog);
                     g_object_unref(dialog);
                   }),
                   nullptr);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  return TRUE;
}

}  // namespace

void State::tearDown(Entry& entry) {
  g_signal_handlers_disconnect_by_func(entry.view, reinterpret_cast<gpointer>(&decidePolicy), nullptr);
  g_signal_handlers_disconnect_by_func(entry.view, reinterpret_cast<gpointer>(&loadChanged), nullptr);
  g_signal_handlers_disconnect_by_func(entry.view, reinterpret_cast<gpointer>(&chooseFiles), nullptr);
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(entry.view);
  g_signal_handlers_disconnect_by_func(manager, reinterpret_cast<gpointer>(&scriptMessage), nullptr);
  webkit_user_content_manager_unregister_script_message_handler(manager, kBugReportChannel.data(), nullptr);
  gtk_window_destroy(entry.window);
  g_object_unref(entry.view);
}

void State::message(WebKitWebView* view, JSCValue* value, WebKitScriptMessageReply* reply) {
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  Entry* entry = byView(view);
  auto body = entry != nullptr && showsPage(view) ? messageBody(value) : std::nullopt;
  if (!body) return pending->fail();
  const std::string* operation = foundation::findString(*body, "operation");
  if (operation != nullptr && *operation == "close") {
    gtk_window_close(entry->window);  // hides it
    return pending->answer({{"closed", true}});
  }
  foundation::spawnTask(
      services.mainExecutor,
      [](std::shared_ptr<BugReportSession> session, foundation::JsonObject request,
         std::shared_ptr<PendingReply> answer) -> boost::asio::awaitable<void> {
        auto handling = session->handle(std::move(request));
        const foundation::JsonObject answered = co_await std::move(handling);
        answer->answer(answered);
      }(entry->session, std::move(*body), std::move(pending)),
      "bug report request");
}

BugReportPresenter& BugReportPresenter::shared(Services services) {
  static auto* presenter = new BugReportPresenter(std::move(services));
  return *presenter;
}

BugReportPresenter::BugReportPresenter(Services services) : state_(std::make_shared<State>()) {
  state_->services = std::move(services);
}

BugReportPresenter::~BugReportPresenter() {
  auto entries = std::exchange(state_->entries, {});
  for (auto& [key, entry] : entries) state_->tearDown(entry);
}

std::string BugReportPresenter::entryKey(std::string_view source, const std::optional<std::string>& threadID,
                                         const std::optional<FailureFeedbackDraft>& draft) {
  return std::string(source) + ":" + threadID.value_or("") + ":" + (draft ? draft->id : std::string());
}

std::optional<BugReportPresenter::Shown> BugReportPresenter::entry(const std::string& key) const {
  const auto found = state_->entries.find(key);
  if (found == state_->entries.end()) return std::nullopt;
  return Shown{found->second.window, found->second.view, found->second.session};
}

void BugReportPresenter::present(std::string_view source, std::optional<std::string> threadID,
                                 CorvaneAccountAccess accounts, std::string language,
                                 std::optional<FailureFeedbackDraft> draft) {
  if (!isAllowedSource(source)) return;
  const std::string key = entryKey(source, threadID, draft);
  if (const auto found = state_->entries.find(key); found != state_->entries.end()) {
    if (!found->second.session->submitted()) {
      gtk_window_present(found->second.window);
      return;
    }
    state_->tearDown(found->second);
    state_->entries.erase(found);
  }
  const auto globals = bugReportPageGlobals(language, source);
  if (!globals) return;
  const WayfernLanguage interfaceLanguage =
      wayfernLanguageFromLocaleIdentifier(language).value_or(WayfernLanguage::english);

  auto session = std::make_shared<BugReportSession>(
      BugReportSessionSetup{.source = std::string(source),
                            .threadID = std::move(threadID),
                            .accounts = std::move(accounts),
                            .environment = ResponseFeedbackEnvironment::current(language),
                            .draft = std::move(draft),
                            .key = BugReportSession::freshReceiptKey(source)},
      state_->services.feedback);

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  auto* view = WEBKIT_WEB_VIEW(
      g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", bugReportWebContext(), "network-session",
                                     bugReportNetworkSession(), "user-content-manager", manager, nullptr)));
  g_object_unref(manager);  // the view holds it
  const bool rightToLeft = interfaceLanguage == WayfernLanguage::arabic || interfaceLanguage == WayfernLanguage::hebrew;
  gtk_widget_set_direction(GTK_WIDGET(view), rightToLeft ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);
  const std::weak_ptr<State> weak = state_;
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBugReportChannel.data(), nullptr);
  g_signal_connect_data(manager, "script-message-with-reply-received::corvaneTalvoBugReport",
                        G_CALLBACK(&scriptMessage), new ViewData{weak, view}, &ViewData::free, GConnectFlags{});
  WebKitUserScript* script = webkit_user_script_new(globals->c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  keepKeysBeforePresses(view);
  g_signal_connect_data(view, "decide-policy", G_CALLBACK(&decidePolicy), new ViewData{weak, view}, &ViewData::free,
                        GConnectFlags{});
  g_signal_connect_data(view, "run-file-chooser", G_CALLBACK(&chooseFiles), new ViewData{weak, view}, &ViewData::free,
                        GConnectFlags{});
  g_signal_connect(view, "load-changed", G_CALLBACK(&loadChanged), nullptr);
  gtk_widget_set_visible(GTK_WIDGET(view), FALSE);
  gtk_widget_set_size_request(GTK_WIDGET(view), kMinimumWidth, kMinimumHeight);

  GtkWindow* window = GTK_WINDOW(gtk_window_new());
  gtk_window_set_title(window, std::string(bugReportWindowTitle(interfaceLanguage)).c_str());
  gtk_window_set_default_size(window, kWindowWidth, kWindowHeight);
  // Without a position of ours the window manager may open it with its bottom below the screen's edge.
  placeNewWindowInsideWorkArea(window);
  // The close button hides the window: the form keeps what was typed until its report is sent.
  gtk_window_set_hide_on_close(window, TRUE);
  gtk_window_set_child(window, GTK_WIDGET(view));
  auto& entry = state_->entries[key];
  entry = State::Entry{window, view, std::move(session), true};

  webkit_web_view_load_uri(view, std::string(kBugReportPageURL).c_str());
  gtk_window_present(window);
}

}  // namespace wayfern
