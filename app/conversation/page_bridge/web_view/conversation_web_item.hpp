#pragma once
// The native half of one conversation page: makes the page's web view (through the prepared-view
// builder), gives each document a new generation and transfer epoch with the page globals, receives
// the page's script messages, lets only the one document load through, sends activated links to the
// browser, and tears a document down or recovers from a lost web process. Main thread only.
//
// The bridge's dispatch, deliveries and delivery loop attach through the hooks at the end: they keep
// their own per-document state (running commands, answered request keys, the delivery channel and its
// tasks) and clear it when the item reports a document's teardown.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/shared_values/wayfern_language.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_identifiers.hpp"
#include "app/conversation/page_bridge/bridge/conversation_presentation_results.hpp"
#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"
#include "app/conversation/page_bridge/web_view/conversation_composer_focus.hpp"
#include "app/conversation/page_bridge/web_view/conversation_link_context_menu.hpp"
#include "app/conversation/attachment_values/conversation_external_url_opening.hpp"
#include "app/conversation/attachment_values/conversation_finder_revealing.hpp"
#include "app/conversation/attachment_values/conversation_link_clipboard_writing.hpp"
#include "app/conversation/attachment_values/conversation_link_downloading.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/json/json.hpp"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitFileChooserRequest WebKitFileChooserRequest;
struct _GError;

namespace wayfern {

class ConversationWebKitWarmup;
struct ConversationFileAccessHandlers;

class ConversationWebItem : public std::enable_shared_from_this<ConversationWebItem> {
 public:
  static constexpr const char* kScriptMessageHandlerName = "wayfernConversation";
  // The title of the file chooser the page's file inputs open.
  static constexpr const char* kOpenPanelTitle = "Choose Pictures";

  struct Dependencies {
    std::filesystem::path resourcesDirectory;  // the application's resources, the page among them
    std::optional<std::string> threadID;
    std::optional<std::filesystem::path> workspaceURL;
    std::function<WayfernLanguage()> effectiveLanguage;  // the settings' interface language
    std::shared_ptr<ConversationExternalURLOpening> externalURLOpener;
    ConversationWebKitWarmup* warmup = nullptr;  // a warm-up of its own; by default the process's shared one
    // The link menu's services. Without a writer or a downloader the item makes its own (the display's
    // clipboard; the person's downloads folder); without a revealer a downloaded file is not shown.
    std::shared_ptr<ConversationLinkClipboardWriting> linkClipboardWriter = nullptr;
    std::shared_ptr<ConversationLinkDownloading> linkDownloader = nullptr;
    std::shared_ptr<ConversationFinderRevealing> finderRevealer = nullptr;
    // Starts a main-thread task nobody awaits (a download from the link menu); without it the menu
    // downloads nothing.
    std::function<void(boost::asio::awaitable<void>)> startMainTask = nullptr;
    // The time of the item's own downloader; it outlives the item.
    foundation::Clock* clock = nullptr;
  };

  enum class Property { threadID, workspaceURL, documentRevision, lastFailure, deliveryNeedsRetry, isDocumentLoading };
  using PropertyObserver = std::function<void(Property)>;

  static std::shared_ptr<ConversationWebItem> make(Dependencies dependencies);
  ~ConversationWebItem();
  ConversationWebItem(const ConversationWebItem&) = delete;
  ConversationWebItem& operator=(const ConversationWebItem&) = delete;

  // Starts a new document in a new view; the caller owns one reference to the view.
  WebKitWebView* makeWebView();
  // The view is being discarded: detached; when it is current its document ends.
  void dismantleWebView(WebKitWebView* view);
  void tearDownDocument(const std::string& reason, std::optional<std::string> detail = std::nullopt);
  void recoverFromWebContentTermination();
  void completeNewTaskReplacementReadiness(ConversationDocumentReadinessOutcome outcome);
  void adoptThread(std::string threadID);
  // A page of a new conversation moved into its thread's scope without reloading: the document keeps
  // its view and takes the generation and transfer epoch the page was told, then the thread.
  void moveIntoThreadScope(std::string threadID, ConversationDocumentGeneration generation,
                           ConversationTransferEpoch transferEpoch);
  void startNewTaskPresentation(std::function<void(ConversationNewTaskPresentationStartResult)> completion);
  void restoreNewTaskPresentation(std::function<void(ConversationNewTaskPresentationRestoreResult)> completion);

  // Makes the view's window key, gives the view the keyboard focus and has the page focus its composer, until
  // the request expires or is cancelled; `completion` runs once on the main thread.
  void focusComposerForNewTask(std::shared_ptr<const MacOSConversationComposerFocusRequest> request,
                               std::function<void(ConversationComposerFocusResult)> completion);
  // What the person typed while this page was being prepared, into its composer: each of `sent` sent in
  // turn as with Return there, then `unsent` left in it; the view then takes the keyboard focus, so the
  // keys it is given afterwards come after that text.
  void typeIntoComposer(const std::vector<std::string>& sent, const std::string& unsent);

  // The page's "linkContextMenu" message: checked, then the link's menu shown over the view. Problems
  // are recorded in `lastFailure` only; the page is told nothing.
  void handleLinkContextMenuMessage(const foundation::Json& body);
  void handleLinkContextMenuAction(ConversationLinkContextMenuAction action,
                                   const ConversationLinkContextMenuPresentation& presentation);
  // The link menu's titles in an interface language, given by the surface that shows the page.
  using LinkContextMenuTitlesProvider = std::function<ConversationLinkContextMenuTitles(WayfernLanguage)>;
  void setLinkContextMenuTitles(LinkContextMenuTitlesProvider provider) { linkContextMenuTitles_ = std::move(provider); }

  // Observable state.
  const ConversationWebItemID& webItemID() const { return webItemID_; }
  const std::optional<std::string>& threadID() const { return threadID_; }
  const std::optional<std::filesystem::path>& workspaceURL() const { return workspaceURL_; }
  const foundation::Uuid& documentRevision() const { return documentRevision_; }
  const std::optional<ConversationWebItemFailure>& lastFailure() const { return lastFailure_; }
  bool deliveryNeedsRetry() const { return deliveryNeedsRetry_; }
  bool isDocumentLoading() const { return isDocumentLoading_; }
  void setWorkspaceURL(std::optional<std::filesystem::path> workspaceURL);
  void setLastFailure(std::optional<ConversationWebItemFailure> failure);  // notifies on every write
  void setDeliveryNeedsRetry(bool needsRetry);
  void setDocumentLoading(bool loading);
  void addPropertyObserver(PropertyObserver observer);

  // Document state read by the bridge.
  const std::optional<ConversationDocumentGeneration>& generation() const { return generation_; }
  const std::optional<ConversationTransferEpoch>& transferEpoch() const { return transferEpoch_; }
  // Only the deliveries replace the epoch, after the page accepted the reset.
  void setTransferEpoch(ConversationTransferEpoch epoch);
  bool hasCommittedDocument() const { return documentLoad_ == DocumentLoad::committed; }
  // The current view, or nothing; not a reference the caller owns.
  WebKitWebView* webView() const;
  // The agent runtime's home, where the views made from now on find the generated images; without one
  // they serve none.
  void setRuntimeHome(std::optional<std::filesystem::path> runtimeHome) { runtimeHome_ = std::move(runtimeHome); }
  // The file-access handlers of the last view made (fresh, with nothing authorised, for every view).
  const std::shared_ptr<ConversationFileAccessHandlers>& fileAccess() const { return fileAccess_; }
  // Shows the current view once the page reported its document ready.
  void revealDocument();
  std::optional<std::string> lastDocumentEndReason() const {
    return lastDocumentEnd_ ? std::optional(lastDocumentEnd_->reason) : std::nullopt;
  }
  const std::optional<ConversationDocumentReadinessOutcome>& newTaskReplacementReadinessOutcome() const {
    return newTaskReplacementReadinessOutcome_;
  }

  // Hooks of the bridge and of the item's owner.
  using BridgeMessageHandler = std::function<void(const foundation::Json& body)>;
  void setBridgeMessageHandler(BridgeMessageHandler handler) { bridgeMessageHandler_ = std::move(handler); }
  // Called while a document ends, after its generation and epoch were cleared, with the ended generation.
  using DocumentTeardownObserver = std::function<void(const ConversationDocumentGeneration&)>;
  void addDocumentTeardownObserver(DocumentTeardownObserver observer);
  // Called with why a resume of the thread the document was answering can no longer be learned: its view
  // was dismantled or its web process lost (before the document is torn down), or the page is missing
  // from the package.
  void setThreadResumeFailureHandler(std::function<void(ConversationWebItemFailure)> handler) {
    threadResumeFailed_ = std::move(handler);
  }
  // Delivers a JSON message to the page of a generation; answers whether the page accepted it.
  using JSONDeliverer =
      std::function<void(foundation::Json message, ConversationDocumentGeneration, std::function<void(bool)>)>;
  void setJSONDeliverer(JSONDeliverer deliverer) { jsonDeliverer_ = std::move(deliverer); }
  // Runs on every view made from now on, before its document loads (the owner's drop target, say).
  using ViewPreparation = std::function<void(WebKitWebView*)>;
  void addViewPreparation(ViewPreparation preparation) { viewPreparations_.push_back(std::move(preparation)); }
  void setThreadAdoptionHandler(std::function<void(const std::string&)> handler) {
    threadAdoptionHandler_ = std::move(handler);
  }
  void setNewTaskReplacementReadinessHandler(
      std::function<void(const ConversationWebItemID&, const ConversationDocumentReadinessOutcome&)> handler) {
    newTaskReplacementReadinessHandler_ = std::move(handler);
  }

 private:
  struct ViewCallbacks;
  explicit ConversationWebItem(Dependencies dependencies);

  void loadDocument(WebKitWebView* view);
  void invalidatePageDocument();
  void notify(Property property);
  void presentNewTask(const char* phase, std::function<void(std::optional<ConversationWebItemFailure>)> completion);

  // Navigation delegate.
  friend struct ViewCallbacks;
  bool isCurrentView(WebKitWebView* view) const;
  void decideNavigationPolicy(WebKitWebView* view, void* decision, int decisionType);
  void openActivatedLinkExternally(const std::string& url);
  void copyLinkToClipboard(const std::string& url);
  void startLinkDownload(const std::string& url);
  void didFinishNavigation(WebKitWebView* view);
  void handleWebContentProcessTermination(WebKitWebView* view);
  void reportNavigationFailure(WebKitWebView* view, bool provisional, const _GError* error);
  void receiveScriptMessage(const foundation::Json& body);
  // A file input of the page asks for files: answered with PNG and JPEG images only, or with nothing
  // (conversation_web_item_open_panel.cpp).
  void presentOpenPanel(WebKitWebView* view, WebKitFileChooserRequest* request);

  Dependencies dependencies_;
  ConversationWebItemID webItemID_;
  std::optional<std::string> threadID_;
  std::optional<std::filesystem::path> workspaceURL_;
  foundation::Uuid documentRevision_;
  std::optional<ConversationWebItemFailure> lastFailure_;
  bool deliveryNeedsRetry_ = false;
  bool isDocumentLoading_ = true;
  std::optional<ConversationDocumentGeneration> generation_;
  std::optional<ConversationTransferEpoch> transferEpoch_;
  WebKitWebView* webView_ = nullptr;  // weak: cleared when the view is finalized
  std::optional<std::filesystem::path> runtimeHome_;
  std::shared_ptr<ConversationFileAccessHandlers> fileAccess_;
  // The current view's one document: its load not let through yet, let through, or finished (committed).
  enum class DocumentLoad { awaitingItsLoad, letThrough, committed };
  DocumentLoad documentLoad_ = DocumentLoad::awaitingItsLoad;
  bool documentLoadFailed_ = false;  // the current view's load failed; its finish does not commit
  // Why the last document ended, with the detail given.
  struct DocumentEnd {
    std::string reason;
    std::optional<std::string> detail;
  };
  std::optional<DocumentEnd> lastDocumentEnd_;
  std::optional<ConversationDocumentReadinessOutcome> newTaskReplacementReadinessOutcome_;

  std::vector<PropertyObserver> propertyObservers_;
  std::vector<DocumentTeardownObserver> teardownObservers_;
  std::function<void(ConversationWebItemFailure)> threadResumeFailed_;
  std::vector<ViewPreparation> viewPreparations_;
  BridgeMessageHandler bridgeMessageHandler_;
  JSONDeliverer jsonDeliverer_;
  LinkContextMenuTitlesProvider linkContextMenuTitles_;
  std::function<void(const std::string&)> threadAdoptionHandler_;
  std::function<void(const ConversationWebItemID&, const ConversationDocumentReadinessOutcome&)>
      newTaskReplacementReadinessHandler_;
};

}  // namespace wayfern
