#include "app/conversation/page_bridge/web_view/conversation_web_item.hpp"

#include <webkit/webkit.h>

#include <utility>

#include "app/conversation/attachment_values/conversation_link_context_menu_request.hpp"
#include "app/conversation/desktop_services/links/conversation_link_download_workflow.hpp"
#include "app/conversation/desktop_services/links/macos_conversation_link_clipboard_writer.hpp"
#include "app/conversation/desktop_services/links/macos_conversation_link_downloader.hpp"
#include "app/conversation/page_bridge/archive/conversation_web_bundle_loader.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_message_decoder.hpp"
#include "app/conversation/page_bridge/document/conversation_document_navigation.hpp"
#include "app/conversation/page_bridge/document/conversation_page_globals.hpp"
#include "app/conversation/page_bridge/web_view/conversation_page_call.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_kit_warmup.hpp"
#include "app/feedback_telemetry/telemetry/non_fatal_error_recorder.hpp"
#include "app/feedback_telemetry/telemetry/reportable_error.hpp"
#include "app/shared_ui/web_view_typing/keys_before_presses.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using Failure = ConversationWebItemFailure;

constexpr const char* kInvalidateDocumentBody =
    "const native = window.WayfernConversationNative;\n"
    "if (native && typeof native.invalidateDocument === 'function') {\n"
    "  return native.invalidateDocument(generation, transferEpoch);\n"
    "}\n"
    "return false;";

// The page's message as JSON; a value JSON cannot carry arrives as null, which the bridge refuses.
foundation::Json scriptMessageBody(JSCValue* value) {
  gchar* text = jsc_value_to_json(value, 0);
  if (text == nullptr) return nullptr;
  foundation::JsonReadOptions options;
  options.maximumDepth = kConversationBridgeMessageMaximumDepth;
  options.duplicateMembers = foundation::DuplicateMemberPolicy::keepLast;
  auto body = foundation::readJson(text, options);
  g_free(text);
  return body ? std::move(*body) : foundation::Json(nullptr);
}

// A failed load as an error report; a load we cancelled ourselves, or refused by policy, is expected.
ReportableError webViewReportableError(const GError* error) {
  ReportableError reported;
  reported.domain = g_quark_to_string(error->domain);
  reported.code = error->code;
  reported.description = reported.domain + " error " + std::to_string(error->code);
  reported.debugDescription = error->message ? error->message : "";
  reported.localizedDescription = reported.debugDescription;
  reported.isExpectedOutcome = g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                               g_error_matches(error, WEBKIT_POLICY_ERROR,
                                               WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
  return reported;
}

ConversationExternalURLRequest markdownLink(std::string url) {
  return {ConversationExternalURLSource{ConversationExternalURLSource::Markdown{}}, std::move(url)};
}

// Runs to its end whatever happens to the item; its outcome is recorded while the item still exists.
boost::asio::awaitable<void> runLinkDownload(std::weak_ptr<ConversationWebItem> weakItem,
                                             ConversationLinkDownloadWorkflow workflow, std::string url) {
  const auto outcome = co_await workflow.run(markdownLink(std::move(url)));
  const auto item = weakItem.lock();
  if (!item || outcome) co_return;
  if (outcome.error().kind == ConversationLinkDownloadWorkflowFailure::Case::download) {
    item->setLastFailure(Failure::linkDownload(*outcome.error().downloadFailure));
  } else {
    item->setLastFailure(Failure::linkFinderReveal(*outcome.error().finderFailure));
  }
}

// Stands where no file manager was given: the file is stored, and saying so is all that is left.
class UnavailableFinderRevealer final : public ConversationFinderRevealing {
 public:
  boost::asio::awaitable<std::expected<void, ConversationFinderRevealFailure>> reveal(std::filesystem::path) override {
    co_return std::unexpected(ConversationFinderRevealFailure{
        ConversationFinderRevealFailure::Case::finderApplicationUnavailable, std::nullopt});
  }
};

}  // namespace

// Signal handlers of one view hold the item weakly; the data is freed with the handlers.
struct ConversationWebItem::ViewCallbacks {
  std::weak_ptr<ConversationWebItem> item;

  static void free(gpointer data, GClosure*) { delete static_cast<ViewCallbacks*>(data); }
  std::shared_ptr<ConversationWebItem> lock() const { return item.lock(); }

  static gboolean decidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                               gpointer data) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      webkit_policy_decision_use(decision);  // the response of a navigation already let through
      return TRUE;
    }
    const auto item = static_cast<ViewCallbacks*>(data)->lock();
    if (!item) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    item->decideNavigationPolicy(view, decision, static_cast<int>(type));
    return TRUE;
  }
  static void loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    if (const auto item = static_cast<ViewCallbacks*>(data)->lock()) item->didFinishNavigation(view);
  }
  static gboolean loadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar*, GError* error, gpointer data) {
    if (const auto item = static_cast<ViewCallbacks*>(data)->lock()) {
      item->reportNavigationFailure(view, event == WEBKIT_LOAD_STARTED, error);
    }
    return TRUE;  // no error page: the document stays loading until it is replaced
  }
  static void processTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
    if (const auto item = static_cast<ViewCallbacks*>(data)->lock()) item->handleWebContentProcessTermination(view);
  }
  // The engine's own menu only where it edits or copies text: its page commands (reload, back) would
  // take the conversation away, and links get the application's menu.
  static gboolean contextMenu(WebKitWebView*, WebKitContextMenu*, WebKitHitTestResult* hit, gpointer) {
    return webkit_hit_test_result_context_is_editable(hit) || webkit_hit_test_result_context_is_selection(hit) ? FALSE : TRUE;
  }
  static gboolean runFileChooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer data) {
    if (const auto item = static_cast<ViewCallbacks*>(data)->lock()) {
      item->presentOpenPanel(view, request);
    } else {
      webkit_file_chooser_request_cancel(request);
    }
    return TRUE;
  }
  static void scriptMessage(WebKitUserContentManager*, JSCValue* value, gpointer data) {
    if (const auto item = static_cast<ViewCallbacks*>(data)->lock()) item->receiveScriptMessage(scriptMessageBody(value));
  }
};

std::shared_ptr<ConversationWebItem> ConversationWebItem::make(Dependencies dependencies) {
  return std::shared_ptr<ConversationWebItem>(new ConversationWebItem(std::move(dependencies)));
}

ConversationWebItem::ConversationWebItem(Dependencies dependencies)
    : dependencies_(std::move(dependencies)),
      webItemID_(ConversationWebItemID::random()),
      threadID_(dependencies_.threadID),
      workspaceURL_(dependencies_.workspaceURL),
      documentRevision_(foundation::Uuid::random()) {
  if (!dependencies_.finderRevealer) dependencies_.finderRevealer = std::make_shared<UnavailableFinderRevealer>();
}

// The view's handlers hold the item weakly and refuse every navigation once it is gone.
ConversationWebItem::~ConversationWebItem() {
  if (webView_ != nullptr) g_object_remove_weak_pointer(G_OBJECT(webView_), reinterpret_cast<gpointer*>(&webView_));
}

WebKitWebView* ConversationWebItem::webView() const { return webView_; }

bool ConversationWebItem::isCurrentView(WebKitWebView* view) const { return view != nullptr && view == webView_; }

WebKitWebView* ConversationWebItem::makeWebView() {
  tearDownDocument("make-web-view-replacement");
  documentLoad_ = DocumentLoad::awaitingItsLoad;
  documentLoadFailed_ = false;
  setDeliveryNeedsRetry(false);
  setDocumentLoading(true);
  setLastFailure(std::nullopt);
  generation_ = ConversationDocumentGeneration::random();
  transferEpoch_ = ConversationTransferEpoch::random();
  lastDocumentEnd_.reset();

  std::optional<ConversationWebKitWarmup::PreparedView> prepared;
  ConversationWebKitWarmup* warmup =
      dependencies_.warmup != nullptr ? dependencies_.warmup : ConversationWebKitWarmup::existingShared();
  // Reading the instructions' files blocks: the warm-up read them at start-up.
  const std::string preparationPaths = warmup != nullptr && warmup->resourcesDirectory() == dependencies_.resourcesDirectory
                                           ? warmup->preparationPathsJSON()
                                           : conversationPreparationPathsJSON(dependencies_.resourcesDirectory);
  if (warmup != nullptr) prepared = warmup->takePreparedView();
  if (!prepared) prepared.emplace(dependencies_.resourcesDirectory, runtimeHome_);
  fileAccess_ = prepared->fileAccess();
  WebKitWebView* view = prepared->releaseView();

  const WayfernLanguage language =
      dependencies_.effectiveLanguage ? dependencies_.effectiveLanguage() : WayfernLanguage::english;
  gtk_widget_set_direction(GTK_WIDGET(view), isRightToLeft(language) ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);

  WebKitUserContentManager* contentManager = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_register_script_message_handler(contentManager, kScriptMessageHandlerName, nullptr);
  g_signal_connect_data(contentManager, "script-message-received::wayfernConversation",
                        G_CALLBACK(&ViewCallbacks::scriptMessage), new ViewCallbacks{weak_from_this()},
                        &ViewCallbacks::free, GConnectFlags{});
  webkit_user_content_manager_remove_all_scripts(contentManager);
  const std::string globals = conversationPageGlobalsScript(*generation_, *transferEpoch_, preparationPaths, language);
  WebKitUserScript* script = webkit_user_script_new(globals.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(contentManager, script);
  webkit_user_script_unref(script);
  keepKeysBeforePresses(view);

  const GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view, &clear);
  gtk_widget_set_visible(GTK_WIDGET(view), FALSE);

  g_signal_connect_data(view, "decide-policy", G_CALLBACK(&ViewCallbacks::decidePolicy),
                        new ViewCallbacks{weak_from_this()}, &ViewCallbacks::free, GConnectFlags{});
  g_signal_connect_data(view, "load-changed", G_CALLBACK(&ViewCallbacks::loadChanged),
                        new ViewCallbacks{weak_from_this()}, &ViewCallbacks::free, GConnectFlags{});
  g_signal_connect_data(view, "load-failed", G_CALLBACK(&ViewCallbacks::loadFailed),
                        new ViewCallbacks{weak_from_this()}, &ViewCallbacks::free, GConnectFlags{});
  g_signal_connect_data(view, "web-process-terminated", G_CALLBACK(&ViewCallbacks::processTerminated),
                        new ViewCallbacks{weak_from_this()}, &ViewCallbacks::free, GConnectFlags{});
  g_signal_connect(view, "context-menu", G_CALLBACK(&ViewCallbacks::contextMenu), nullptr);
  g_signal_connect_data(view, "run-file-chooser", G_CALLBACK(&ViewCallbacks::runFileChooser),
                        new ViewCallbacks{weak_from_this()}, &ViewCallbacks::free, GConnectFlags{});

  if (webView_ != nullptr) g_object_remove_weak_pointer(G_OBJECT(webView_), reinterpret_cast<gpointer*>(&webView_));
  webView_ = view;
  g_object_add_weak_pointer(G_OBJECT(webView_), reinterpret_cast<gpointer*>(&webView_));
  for (const auto& preparation : viewPreparations_) preparation(view);
  loadDocument(view);
  return view;
}

void ConversationWebItem::loadDocument(WebKitWebView* view) {
  const std::filesystem::path page = dependencies_.resourcesDirectory / "WayfernConversation.html";
  std::error_code error;
  if (!std::filesystem::is_regular_file(page, error)) {
    const Failure failure = Failure::bundleResourceMissing("WayfernConversation", "html");
    setLastFailure(failure);
    completeNewTaskReplacementReadiness(ConversationDocumentReadinessOutcome::failed(failure));
    if (threadResumeFailed_) threadResumeFailed_(failure);
    return;
  }
  webkit_web_view_load_uri(view, std::string(kConversationDocumentURL).c_str());
}

void ConversationWebItem::tearDownDocument(const std::string& reason, std::optional<std::string> detail) {
  if (generation_) {
    lastDocumentEnd_ = DocumentEnd{reason, std::move(detail)};
  }
  invalidatePageDocument();
  const auto ended = std::exchange(generation_, std::nullopt);
  transferEpoch_.reset();
  if (!ended) return;
  for (const auto& observer : teardownObservers_) observer(*ended);
}

void ConversationWebItem::invalidatePageDocument() {
  if (!generation_ || !transferEpoch_ || webView_ == nullptr) return;
  callConversationPageFunction(webView_, kInvalidateDocumentBody,
                               {{"generation", generation_->text()}, {"transferEpoch", transferEpoch_->text()}},
                               [](ConversationPageCallOutcome) {});
}

void ConversationWebItem::dismantleWebView(WebKitWebView* view) {
  const bool wasCurrent = isCurrentView(view);
  g_signal_handlers_disconnect_matched(view, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                       reinterpret_cast<gpointer>(&ViewCallbacks::decidePolicy), nullptr);
  g_signal_handlers_disconnect_matched(view, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                       reinterpret_cast<gpointer>(&ViewCallbacks::loadChanged), nullptr);
  g_signal_handlers_disconnect_matched(view, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                       reinterpret_cast<gpointer>(&ViewCallbacks::loadFailed), nullptr);
  g_signal_handlers_disconnect_matched(view, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                       reinterpret_cast<gpointer>(&ViewCallbacks::processTerminated), nullptr);
  dismissConversationLinkContextMenu(view);
  WebKitUserContentManager* contentManager = webkit_web_view_get_user_content_manager(view);
  g_signal_handlers_disconnect_matched(contentManager, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                       reinterpret_cast<gpointer>(&ViewCallbacks::scriptMessage), nullptr);
  webkit_user_content_manager_unregister_script_message_handler(contentManager, kScriptMessageHandlerName, nullptr);
  if (!wasCurrent) return;
  g_object_remove_weak_pointer(G_OBJECT(webView_), reinterpret_cast<gpointer*>(&webView_));
  webView_ = nullptr;
  completeNewTaskReplacementReadiness(ConversationDocumentReadinessOutcome::failed(Failure::documentNotCurrent()));
  if (threadResumeFailed_) threadResumeFailed_(Failure::threadResumeObservationEnded());
  tearDownDocument("web-view-dismantled");
}

void ConversationWebItem::recoverFromWebContentTermination() {
  if (threadResumeFailed_) threadResumeFailed_(Failure::threadResumeObservationEnded());
  tearDownDocument("web-content-terminated");
  setDeliveryNeedsRetry(false);
  setDocumentLoading(true);
  documentRevision_ = foundation::Uuid::random();
  notify(Property::documentRevision);
}

void ConversationWebItem::completeNewTaskReplacementReadiness(ConversationDocumentReadinessOutcome outcome) {
  if (newTaskReplacementReadinessOutcome_) return;
  newTaskReplacementReadinessOutcome_ = outcome;
  auto handler = std::exchange(newTaskReplacementReadinessHandler_, nullptr);
  if (handler) handler(webItemID_, outcome);
}

void ConversationWebItem::adoptThread(std::string threadID) {
  threadID_ = std::move(threadID);
  notify(Property::threadID);
  if (threadAdoptionHandler_) threadAdoptionHandler_(*threadID_);
}

void ConversationWebItem::moveIntoThreadScope(std::string threadID, ConversationDocumentGeneration generation,
                                              ConversationTransferEpoch transferEpoch) {
  generation_ = generation;
  transferEpoch_ = transferEpoch;
  adoptThread(std::move(threadID));
}

void ConversationWebItem::presentNewTask(const char* phase,
                                         std::function<void(std::optional<ConversationWebItemFailure>)> completion) {
  if (!generation_) {
    completion(Failure::documentNotReady());
    return;
  }
  if (!jsonDeliverer_) {
    completion(Failure::presentationTransitionDeliveryFailed());
    return;
  }
  jsonDeliverer_(foundation::JsonObject{{"type", "newTaskPresentation"}, {"phase", phase}}, *generation_,
                 [completion = std::move(completion)](bool delivered) {
                   if (delivered) {
                     completion(std::nullopt);
                   } else {
                     completion(Failure::presentationTransitionDeliveryFailed());
                   }
                 });
}

void ConversationWebItem::startNewTaskPresentation(
    std::function<void(ConversationNewTaskPresentationStartResult)> completion) {
  presentNewTask("preparing", [completion = std::move(completion)](std::optional<ConversationWebItemFailure> failure) {
    completion(failure ? ConversationNewTaskPresentationStartResult::failed(std::move(*failure))
                       : ConversationNewTaskPresentationStartResult::succeeded());
  });
}

void ConversationWebItem::restoreNewTaskPresentation(
    std::function<void(ConversationNewTaskPresentationRestoreResult)> completion) {
  presentNewTask("active", [completion = std::move(completion)](std::optional<ConversationWebItemFailure> failure) {
    completion(failure ? ConversationNewTaskPresentationRestoreResult::failed(std::move(*failure))
                       : ConversationNewTaskPresentationRestoreResult::succeeded());
  });
}

void ConversationWebItem::setWorkspaceURL(std::optional<std::filesystem::path> workspaceURL) {
  if (workspaceURL == workspaceURL_) return;
  workspaceURL_ = std::move(workspaceURL);
  notify(Property::workspaceURL);
}

void ConversationWebItem::setLastFailure(std::optional<ConversationWebItemFailure> failure) {
  lastFailure_ = std::move(failure);
  notify(Property::lastFailure);
}

void ConversationWebItem::setDeliveryNeedsRetry(bool needsRetry) {
  if (needsRetry == deliveryNeedsRetry_) return;
  deliveryNeedsRetry_ = needsRetry;
  notify(Property::deliveryNeedsRetry);
}

void ConversationWebItem::setDocumentLoading(bool loading) {
  if (loading == isDocumentLoading_) return;
  isDocumentLoading_ = loading;
  notify(Property::isDocumentLoading);
}

void ConversationWebItem::addPropertyObserver(PropertyObserver observer) {
  propertyObservers_.push_back(std::move(observer));
}

void ConversationWebItem::addDocumentTeardownObserver(DocumentTeardownObserver observer) {
  teardownObservers_.push_back(std::move(observer));
}

void ConversationWebItem::setTransferEpoch(ConversationTransferEpoch epoch) { transferEpoch_ = epoch; }

void ConversationWebItem::revealDocument() {
  if (webView_ != nullptr) gtk_widget_set_visible(GTK_WIDGET(webView_), TRUE);
}

void ConversationWebItem::notify(Property property) {
  for (const auto& observer : propertyObservers_) observer(property);
}

void ConversationWebItem::decideNavigationPolicy(WebKitWebView* view, void* decisionPointer, int decisionType) {
  auto* decision = static_cast<WebKitPolicyDecision*>(decisionPointer);
  if (!isCurrentView(view)) {
    webkit_policy_decision_ignore(decision);
    return;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  const WebKitNavigationType type = webkit_navigation_action_get_navigation_type(action);
  const bool isNavigationAction = decisionType == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION;
  if (isNavigationAction &&
      isInitialConversationDocumentNavigation({hasCommittedDocument(), documentLoad_ != DocumentLoad::awaitingItsLoad,
                                               type == WEBKIT_NAVIGATION_TYPE_OTHER, uri ? uri : ""})) {
    documentLoad_ = DocumentLoad::letThrough;
    webkit_policy_decision_use(decision);
    return;
  }
  webkit_policy_decision_ignore(decision);
  if (hasCommittedDocument() && type == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED && uri != nullptr) {
    openActivatedLinkExternally(uri);
  }
}

void ConversationWebItem::openActivatedLinkExternally(const std::string& url) {
  if (!dependencies_.externalURLOpener) return;
  const auto opened = dependencies_.externalURLOpener->open(
      {ConversationExternalURLSource{ConversationExternalURLSource::Markdown{}}, url});
  if (!opened) setLastFailure(Failure::markdownExternalURL(opened.error()));
}

void ConversationWebItem::handleLinkContextMenuMessage(const foundation::Json& body) {
  const Failure refused(Failure::Case::invalidLinkContextMenuRequest);
  const auto request = ConversationLinkContextMenuRequest::parse(body);
  if (!request || !generation_ || request->generationUUID != generation_->rawValue || !hasCommittedDocument() ||
      webView_ == nullptr) {
    setLastFailure(refused);
    return;
  }
  const auto link = validateConversationExternalURL(
      {ConversationExternalURLSource{ConversationExternalURLSource::Markdown{}}, request->url});
  if (!link) {
    setLastFailure(refused);
    return;
  }
  const WayfernLanguage language =
      dependencies_.effectiveLanguage ? dependencies_.effectiveLanguage() : WayfernLanguage::english;
  // Without a host's titles the menu shows the keys, as a title missing from the string table does.
  ConversationLinkContextMenuTitles titles = linkContextMenuTitles_
                                                 ? linkContextMenuTitles_(language)
                                                 : ConversationLinkContextMenuTitles{"conversation.link.openInDefaultBrowser",
                                                                                     "conversation.link.copy",
                                                                                     "conversation.link.download"};
  const ConversationLinkContextMenuPresentation presentation{request->generationUUID, *link, request->clientX,
                                                              request->clientY, std::move(titles)};
  WebKitWebView* view = webView_;
  const bool presented = presentConversationLinkContextMenu(
      view, presentation,
      [weakItem = weak_from_this(), view](ConversationLinkContextMenuAction action,
                                          const ConversationLinkContextMenuPresentation& chosen) {
        const auto item = weakItem.lock();
        if (item && item->webView_ == view) item->handleLinkContextMenuAction(action, chosen);
      });
  if (!presented) setLastFailure(refused);
}

void ConversationWebItem::handleLinkContextMenuAction(ConversationLinkContextMenuAction action,
                                                      const ConversationLinkContextMenuPresentation& presentation) {
  if (!generation_ || presentation.generationUUID != generation_->rawValue || !hasCommittedDocument()) {
    setLastFailure(Failure::invalidLinkContextMenuRequest());
    return;
  }
  switch (action) {
    case ConversationLinkContextMenuAction::openInDefaultBrowser: openActivatedLinkExternally(presentation.url); break;
    case ConversationLinkContextMenuAction::copyLink: copyLinkToClipboard(presentation.url); break;
    case ConversationLinkContextMenuAction::downloadLinkedFile: startLinkDownload(presentation.url); break;
  }
}

void ConversationWebItem::copyLinkToClipboard(const std::string& url) {
  // Made at the first copy, on the display the application shows its windows on.
  if (!dependencies_.linkClipboardWriter) {
    dependencies_.linkClipboardWriter = std::make_shared<MacOSConversationLinkClipboardWriter>();
  }
  const auto written = dependencies_.linkClipboardWriter->write(markdownLink(url));
  if (!written) setLastFailure(Failure::linkClipboard(written.error()));
}

void ConversationWebItem::startLinkDownload(const std::string& url) {
  if (!dependencies_.startMainTask) {
    setLastFailure(Failure::linkDownload(
        ConversationLinkDownloadFailure{ConversationLinkDownloadFailure::Case::requestFailed, std::nullopt, std::nullopt}));
    return;
  }
  // Made at the first download: each downloader keeps a transfer thread of its own.
  if (!dependencies_.linkDownloader) {
    static foundation::SystemClock processClock;
    dependencies_.linkDownloader =
        std::make_shared<MacOSConversationLinkDownloader>(dependencies_.clock ? *dependencies_.clock : processClock);
  }
  dependencies_.startMainTask(runLinkDownload(
      weak_from_this(), ConversationLinkDownloadWorkflow{dependencies_.linkDownloader, dependencies_.finderRevealer}, url));
}

// The engine ends a failed load with a finish as well; only a load that did not fail counts.
void ConversationWebItem::didFinishNavigation(WebKitWebView* view) {
  if (!isCurrentView(view)) return;
  if (std::exchange(documentLoadFailed_, false)) return;
  documentLoad_ = DocumentLoad::committed;
}

void ConversationWebItem::reportNavigationFailure(WebKitWebView* view, bool provisional, const GError* error) {
  if (!isCurrentView(view) || error == nullptr) return;
  documentLoadFailed_ = true;
  recordNonFatalError(webViewReportableError(error),
                      provisional ? "conversation_web_provisional_navigation" : "conversation_web_navigation");
}

void ConversationWebItem::handleWebContentProcessTermination(WebKitWebView* view) {
  if (!isCurrentView(view)) return;
  recordNonFatalError(reportableErrorFromTextForms("webContentProcessTerminated",
                                                   "Wayfern.ConversationWebItem.webContentProcessTerminated", 0),
                      "conversation_web");
  recoverFromWebContentTermination();
}

void ConversationWebItem::receiveScriptMessage(const foundation::Json& body) {
  if (bridgeMessageHandler_) bridgeMessageHandler_(body);
}

}  // namespace wayfern
