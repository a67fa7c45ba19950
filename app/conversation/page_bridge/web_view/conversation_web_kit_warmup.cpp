#include "app/conversation/page_bridge/web_view/conversation_web_kit_warmup.hpp"

#include "app/conversation/page_bridge/document/conversation_page_globals.hpp"

#include <malloc.h>
#include <webkit/webkit.h>

#include <utility>

#include "app/conversation/desktop_services/file_access/conversation_file_access_handlers.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_bundle_scheme_handler.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_view_environment.hpp"

namespace wayfern {

ConversationWebKitWarmup::PreparedView::PreparedView(const std::filesystem::path& resourcesDirectory,
                                                     std::optional<std::filesystem::path> runtimeHome)
    : bundleHandler_(ConversationWebBundleSchemeHandler::make(resourcesDirectory)),
      fileAccess_(std::make_shared<ConversationFileAccessHandlers>(std::move(runtimeHome))) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  WebKitUserContentManager* contentManager = webkit_user_content_manager_new();
  view_ = makeConversationWebViewInSharedProcess(settings, contentManager);
  g_object_unref(contentManager);
  g_object_unref(settings);
  attachConversationWebBundleHandler(view_, bundleHandler_);
  attachConversationFileAccess(view_, fileAccess_);
}

ConversationWebKitWarmup::PreparedView::~PreparedView() {
  if (view_ != nullptr) g_object_unref(view_);
}

ConversationWebKitWarmup::PreparedView::PreparedView(PreparedView&& other) noexcept
    : view_(std::exchange(other.view_, nullptr)),
      bundleHandler_(std::move(other.bundleHandler_)),
      fileAccess_(std::move(other.fileAccess_)) {}

ConversationWebKitWarmup::PreparedView& ConversationWebKitWarmup::PreparedView::operator=(PreparedView&& other) noexcept {
  if (this != &other) {
    if (view_ != nullptr) g_object_unref(view_);
    view_ = std::exchange(other.view_, nullptr);
    bundleHandler_ = std::move(other.bundleHandler_);
    fileAccess_ = std::move(other.fileAccess_);
  }
  return *this;
}

WebKitWebView* ConversationWebKitWarmup::PreparedView::releaseView() { return std::exchange(view_, nullptr); }

namespace {

// Never destroyed: a view still held at exit is not released after GTK is gone.
ConversationWebKitWarmup* sharedWarmup = nullptr;

}  // namespace

ConversationWebKitWarmup& ConversationWebKitWarmup::shared(const std::filesystem::path& resourcesDirectory,
                                                           std::optional<std::filesystem::path> runtimeHome) {
  if (sharedWarmup == nullptr) sharedWarmup = new ConversationWebKitWarmup(resourcesDirectory, kDelay, std::move(runtimeHome));
  return *sharedWarmup;
}

ConversationWebKitWarmup* ConversationWebKitWarmup::existingShared() { return sharedWarmup; }

ConversationWebKitWarmup::ConversationWebKitWarmup(std::filesystem::path resourcesDirectory,
                                                   std::chrono::milliseconds delay,
                                                   std::optional<std::filesystem::path> runtimeHome)
    : resourcesDirectory_(std::move(resourcesDirectory)),
      preparationPathsJSON_(conversationPreparationPathsJSON(resourcesDirectory_)),
      delay_(delay),
      runtimeHome_(std::move(runtimeHome)) {}

ConversationWebKitWarmup::~ConversationWebKitWarmup() { finish(); }

void ConversationWebKitWarmup::start() {
  if (started_ || finished_) return;
  started_ = true;
  delayedPreparation_ = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(delay_.count()),
      [](gpointer data) -> gboolean {
        auto* warmup = static_cast<ConversationWebKitWarmup*>(data);
        warmup->delayedPreparation_ = 0;
        if (!warmup->finished_) warmup->prepare();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

void ConversationWebKitWarmup::prepare() {
  began_ = true;
  detachFromPreparedView();
  prepared_.emplace(resourcesDirectory_, runtimeHome_);
  WebKitWebView* view = prepared_->view();
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* loaded, WebKitLoadEvent event, gpointer data) {
                     auto* warmup = static_cast<ConversationWebKitWarmup*>(data);
                     if (event == WEBKIT_LOAD_FINISHED && warmup->prepared_ && warmup->prepared_->view() == loaded &&
                         warmup->began_) {
                       warmup->navigationFinished_ = true;
                       // The launch has settled: the freed pages it left between the heap's live blocks
                       // (up to 5 MiB after the runtime was ready) go back to the system.
                       malloc_trim(0);
                     }
                   }),
                   this);
  g_signal_connect(view, "load-failed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) -> gboolean {
                     static_cast<ConversationWebKitWarmup*>(data)->finish();
                     return FALSE;
                   }),
                   this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
                     static_cast<ConversationWebKitWarmup*>(data)->finish();
                   }),
                   this);
  // At the page's site: a document of no site would move the view into a process of its own.
  webkit_web_view_load_html(view, kWarmupDocument, kConversationBlankDocumentBase);
}

void ConversationWebKitWarmup::detachFromPreparedView() {
  if (prepared_ && prepared_->view() != nullptr) g_signal_handlers_disconnect_by_data(prepared_->view(), this);
}

std::optional<ConversationWebKitWarmup::PreparedView> ConversationWebKitWarmup::takePreparedView() {
  std::optional<PreparedView> taken;
  if (navigationFinished_ && prepared_) {
    detachFromPreparedView();
    taken = std::move(prepared_);
    prepared_.reset();
  }
  finish();
  return taken;
}

void ConversationWebKitWarmup::finish() {
  finished_ = true;
  if (delayedPreparation_ != 0) {
    g_source_remove(delayedPreparation_);
    delayedPreparation_ = 0;
  }
  if (prepared_) {
    detachFromPreparedView();
    webkit_web_view_stop_loading(prepared_->view());
    prepared_.reset();
  }
}

}  // namespace wayfern
