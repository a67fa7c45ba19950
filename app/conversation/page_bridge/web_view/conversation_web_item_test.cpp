#include "app/conversation/page_bridge/web_view/conversation_web_item.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/conversation/desktop_services/file_access/conversation_file_access_handlers.hpp"
#include "app/conversation/page_bridge/archive/conversation_web_bundle_loader.hpp"
#include "app/conversation/page_bridge/archive/testing/conversation_web_bundle_fixture.hpp"
#include "app/conversation/page_bridge/web_view/conversation_page_call.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_kit_warmup.hpp"
#include "app/conversation/page_bridge/web_view/testing/page_call_wait.hpp"
#include "app/conversation/page_bridge/web_view/testing/web_view_test_support.hpp"
#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_error_reporting_queue.hpp"
#include "foundation/text/base64.hpp"

namespace wayfern {
namespace {

using Failure = ConversationWebItemFailure;
using namespace std::chrono_literals;
using foundation::testing::writeTestFile;
using testing::runMainLoopFor;
using testing::runMainLoopUntil;

// The page reports what it was given once loaded. It also tries to grow frames before it finished
// loading: one with its own document, one with inline content that would post to the bridge.
constexpr const char* kPageHTML = R"(<!doctype html>
<html><head><meta charset="utf-8">
<script src="ConversationWebChunks/a.js"></script>
<script src="WayfernConversation.js"></script>
</head><body>
<a id="link" href="https://example.test/doc">a link</a>
<textarea class="composer-input"></textarea>
<iframe id="self" src="WayfernConversation.html"></iframe>
<iframe id="inline" srcdoc="<script>window.webkit.messageHandlers.wayfernConversation.postMessage({kind: 'fromSubFrame'})</script>"></iframe>
</body></html>)";

constexpr const char* kPageScript = R"(
const post = (message) => window.webkit.messageHandlers.wayfernConversation.postMessage(message);
window.WayfernConversationNative = {
  invalidateDocument(generation, transferEpoch) {
    post({kind: 'invalidated', generation, transferEpoch});
    return true;
  },
};
const loads = (source) => new Promise((resolve) => {
  const script = document.createElement('script');
  script.src = source;
  script.onload = () => resolve(true);
  script.onerror = () => resolve(false);
  document.head.appendChild(script);
});
window.addEventListener('load', async () => {
  post({
    kind: 'documentReady',
    generation: window.WayfernDocumentGeneration,
    transferEpoch: window.WayfernTransferEpoch,
    diagnostics: window.WayfernDiagnosticsEnabled,
    language: window.WayfernLanguage,
    preparationPaths: window.WayfernPreparationPaths,
    chunkLoaded: window.chunkA === true,
    queryLoads: await loads('WayfernConversation.js?x=1'),
    missingChunkLoads: await loads('ConversationWebChunks/none.js'),
  });
});
)";

class RecordingOpener final : public ConversationExternalURLOpening {
 public:
  std::expected<void, ConversationExternalURLOpenFailure> open(const ConversationExternalURLRequest& request) override {
    opened.push_back(request.url);
    if (refuse) return std::unexpected(ConversationExternalURLOpenFailure::systemOpenRejected);
    return {};
  }
  std::vector<std::string> opened;
  bool refuse = false;
};

class ConversationWebItemTest : public ::testing::Test {
 protected:
  ConversationWebItemTest() {
    testing::startGtkOnce();
    writeTestFile(resources() / "WayfernConversation.html", kPageHTML);
    writeTestFile(resources() / "WayfernConversation.js", kPageScript);
    testing::writeConversationWebChunks(resources(), {{"ConversationWebChunks/a.js", "window.chunkA = true;"}});
  }

  std::shared_ptr<ConversationWebItem> makeItem(WayfernLanguage language = WayfernLanguage::english) {
    auto item = ConversationWebItem::make({resources(), std::nullopt, std::nullopt,
                                           [language] { return language; }, opener_, warmup_.get()});
    item->setBridgeMessageHandler([this](const foundation::Json& body) { messages_.push_back(body); });
    return item;
  }

  // Shows the view in a window of its own, as the conversation surface does.
  void show(WebKitWebView* view) {
    windows_.push_back(std::make_unique<testing::TestWindow>(view));
    views_.push_back(view);
  }

  // A new view of the item, shown, once its document is ready (the `readyBefore` + 1st "documentReady").
  WebKitWebView* showReadyView(ConversationWebItem& item, std::size_t readyBefore) {
    WebKitWebView* view = item.makeWebView();
    show(view);
    EXPECT_NE(waitForMessage("documentReady", readyBefore), nullptr);
    return view;
  }

  const foundation::Json* waitForMessage(std::string_view kind, std::size_t skip = 0) {
    const foundation::Json* found = nullptr;
    runMainLoopUntil([&] {
      std::size_t seen = 0;
      for (const auto& message : messages_) {
        const std::string* messageKind = message.findString("kind");
        if (messageKind && *messageKind == kind && seen++ == skip) found = &message;
      }
      return found != nullptr;
    });
    return found;
  }

  std::size_t count(std::string_view kind) const {
    std::size_t total = 0;
    for (const auto& message : messages_) {
      const std::string* messageKind = message.findString("kind");
      total += messageKind && *messageKind == kind ? 1 : 0;
    }
    return total;
  }

  ConversationPageCallOutcome runInPage(WebKitWebView* view, const std::string& body) {
    const auto outcome = testing::awaitPageCall(view, body);
    EXPECT_TRUE(outcome.has_value()) << "the page never answered";
    return outcome.value_or(ConversationPageCallOutcome{});
  }

  void TearDown() override {
    windows_.clear();
    for (WebKitWebView* view : views_) g_object_unref(view);
  }

  const std::filesystem::path& resources() const { return directory_.path(); }

  foundation::testing::TemporaryDirectory directory_;
  std::shared_ptr<RecordingOpener> opener_ = std::make_shared<RecordingOpener>();
  std::unique_ptr<ConversationWebKitWarmup> warmup_;
  std::vector<foundation::Json> messages_;
  std::vector<std::unique_ptr<testing::TestWindow>> windows_;
  std::vector<WebKitWebView*> views_;
};

TEST_F(ConversationWebItemTest, ThePageLoadsFromTheArchiveWithItsGlobalsAndNoFrames) {
  const auto item = makeItem(WayfernLanguage::hebrew);
  WebKitWebView* view = item->makeWebView();
  show(view);
  EXPECT_EQ(gtk_widget_get_direction(GTK_WIDGET(view)), GTK_TEXT_DIR_RTL);
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(view)));

  const foundation::Json* ready = waitForMessage("documentReady");
  ASSERT_NE(ready, nullptr);
  EXPECT_EQ(*ready->findString("generation"), item->generation()->text());
  EXPECT_EQ(*ready->findString("transferEpoch"), item->transferEpoch()->text());
  EXPECT_EQ(*ready->find("diagnostics"), foundation::Json(false));
  EXPECT_EQ(*ready->findString("language"), "he");
  EXPECT_EQ(*ready->find("preparationPaths"), foundation::Json(foundation::JsonObject{}));
  EXPECT_EQ(*ready->find("chunkLoaded"), foundation::Json(true));
  EXPECT_EQ(*ready->find("queryLoads"), foundation::Json(false));
  EXPECT_EQ(*ready->find("missingChunkLoads"), foundation::Json(false));
  ASSERT_TRUE(runMainLoopUntil([&] { return item->hasCommittedDocument(); }));

  // After it finished loading nothing navigates the view: not a reload, not a new frame.
  runInPage(view,
            "const frame = document.createElement('iframe');"
            "frame.srcdoc = \"<script>window.webkit.messageHandlers.wayfernConversation.postMessage({kind: 'fromSubFrame'})</script>\";"
            "document.body.appendChild(frame);"
            "location.reload();"
            "return true;");
  runMainLoopFor(std::chrono::milliseconds(1500));
  EXPECT_EQ(count("fromSubFrame"), 0u);
  EXPECT_EQ(count("documentReady"), 1u);  // neither the frame of its own document nor a reload loaded it again
  // The frames never left their empty documents.
  for (const char* frame : {"self", "inline"}) {
    const auto location =
        runInPage(view, std::string("return document.getElementById('") + frame + "').contentWindow.location.href;");
    EXPECT_EQ(location.text, "about:blank") << frame;
  }
}

TEST_F(ConversationWebItemTest, ActivatedLinksOpenInTheBrowserAndTheViewStays) {
  const auto item = makeItem();
  WebKitWebView* view = item->makeWebView();
  show(view);
  ASSERT_NE(waitForMessage("documentReady"), nullptr);
  ASSERT_TRUE(runMainLoopUntil([&] { return item->hasCommittedDocument(); }));

  runInPage(view, "document.getElementById('link').click(); return true;");
  ASSERT_TRUE(runMainLoopUntil([&] { return !opener_->opened.empty(); }));
  EXPECT_EQ(opener_->opened, std::vector<std::string>{"https://example.test/doc"});
  EXPECT_EQ(std::string(webkit_web_view_get_uri(view)), std::string(kConversationDocumentURL));

  opener_->refuse = true;
  runInPage(view, "document.getElementById('link').click(); return true;");
  ASSERT_TRUE(runMainLoopUntil([&] { return item->lastFailure().has_value(); }));
  EXPECT_EQ(item->lastFailure()->code(), "markdownExternalURLOpenFailed");
}

TEST_F(ConversationWebItemTest, TheLinkMenuShowsOnlyForACheckedLinkOfTheCurrentDocument) {
  const auto item = makeItem();
  // The page's messages reach the item as the dispatch hands them over.
  item->setBridgeMessageHandler([&](const foundation::Json& body) {
    messages_.push_back(body);
    const std::string* kind = body.findString("kind");
    if (kind && *kind == "linkContextMenu") item->handleLinkContextMenuMessage(body);
  });
  WebKitWebView* view = item->makeWebView();
  show(view);
  ASSERT_NE(waitForMessage("documentReady"), nullptr);
  ASSERT_TRUE(runMainLoopUntil([&] { return item->hasCommittedDocument(); }));
  item->revealDocument();
  // A menu opens only at a point inside the view: a slow machine may report the document before GTK has
  // given the view its size.
  ASSERT_TRUE(runMainLoopUntil([&] {
    return gtk_widget_get_width(GTK_WIDGET(view)) > 20 && gtk_widget_get_height(GTK_WIDGET(view)) > 30;
  }));

  const auto postLinkMenu = [&](const std::string& generation, const std::string& url) {
    item->setLastFailure(std::nullopt);
    const std::size_t before = messages_.size();
    runInPage(view, "window.webkit.messageHandlers.wayfernConversation.postMessage({kind: 'linkContextMenu', "
                    "generation: '" + generation + "', url: '" + url + "', clientX: 20, clientY: 30}); return true;");
    EXPECT_TRUE(runMainLoopUntil([&] { return messages_.size() > before; }));
    return item->lastFailure() ? item->lastFailure()->code() : std::string("none");
  };
  const std::string current = item->generation()->text();
  EXPECT_EQ(postLinkMenu(ConversationDocumentGeneration::random().text(), "https://example.test/a"),
            "invalidLinkContextMenuRequest");
  EXPECT_EQ(postLinkMenu(current, "http://example.test/a"), "invalidLinkContextMenuRequest");
  EXPECT_EQ(postLinkMenu(current, "https://user@example.test/a"), "invalidLinkContextMenuRequest");
  EXPECT_FALSE(isConversationLinkContextMenuPresented(view));
  EXPECT_EQ(postLinkMenu(current, "https://example.test/a"), "none");
  EXPECT_TRUE(isConversationLinkContextMenuPresented(view));
  // One menu at a time.
  EXPECT_EQ(postLinkMenu(current, "https://example.test/b"), "invalidLinkContextMenuRequest");

  ConversationLinkContextMenuPresentation chosen{item->generation()->rawValue, "https://example.test/a", 20, 30, {}};
  item->handleLinkContextMenuAction(ConversationLinkContextMenuAction::openInDefaultBrowser, chosen);
  EXPECT_EQ(opener_->opened, std::vector<std::string>{"https://example.test/a"});
  // A choice for a document that is no longer current only records the refusal.
  chosen.generationUUID = foundation::Uuid::random();
  item->setLastFailure(std::nullopt);
  item->handleLinkContextMenuAction(ConversationLinkContextMenuAction::openInDefaultBrowser, chosen);
  EXPECT_EQ(item->lastFailure()->code(), "invalidLinkContextMenuRequest");
  EXPECT_EQ(opener_->opened.size(), 1u);

  item->dismantleWebView(view);
  EXPECT_FALSE(isConversationLinkContextMenuPresented(view));
}

TEST_F(ConversationWebItemTest, ANewTasksComposerTakesTheFocusOnlyWhileTheRequestHolds) {
  using Result = ConversationComposerFocusResult;
  const auto item = makeItem();
  const auto focus = [&](std::chrono::system_clock::duration left, bool cancelled = false, bool monitoringFailed = false) {
    auto request = std::make_shared<MacOSConversationComposerFocusRequest>();
    request->expiresAt = std::chrono::system_clock::now() + left;
    request->isCancelled = cancelled;
    request->monitoringFailed = monitoringFailed;
    std::optional<Result> result;
    item->focusComposerForNewTask(request, [&](Result answer) { result = std::move(answer); });
    EXPECT_TRUE(runMainLoopUntil([&] { return result.has_value(); }));
    return result.value_or(Result::cancelled());
  };
  const auto failed = [](Failure::Case failure) { return Result::failed(Failure(failure)); };
  // A request that failed, expired or was cancelled touches nothing; without a document nothing is ready.
  EXPECT_EQ(focus(3s, false, true), failed(Failure::Case::presentationFocusDeliveryFailed));
  EXPECT_EQ(focus(-1ms), Result::cancelled());
  EXPECT_EQ(focus(3s, true), Result::cancelled());
  EXPECT_EQ(focus(3s), failed(Failure::Case::documentNotReady));

  WebKitWebView* view = item->makeWebView();
  show(view);
  ASSERT_NE(waitForMessage("documentReady"), nullptr);
  item->revealDocument();
  EXPECT_EQ(focus(3s), Result::focused());
  EXPECT_EQ(gtk_root_get_focus(gtk_widget_get_root(GTK_WIDGET(view))), GTK_WIDGET(view));
  EXPECT_EQ(runInPage(view, "return document.activeElement.className;").text, "composer-input");
  // A page without a composer to focus.
  runInPage(view, "document.querySelector('.composer-input').remove(); return true;");
  EXPECT_EQ(focus(3s), failed(Failure::Case::presentationFocusDeliveryFailed));
}

TEST_F(ConversationWebItemTest, ANewViewEndsThePreviousDocumentAndALostWebProcessBringsANewDocument) {
  const auto item = makeItem();
  std::vector<std::string> endedGenerations;
  // The reason is recorded while the document ends; the next document starts without one.
  item->addDocumentTeardownObserver([&](const ConversationDocumentGeneration& generation) {
    endedGenerations.push_back(generation.text() + " " + item->lastDocumentEndReason().value_or("none"));
  });
  WebKitWebView* first = item->makeWebView();
  show(first);
  ASSERT_NE(waitForMessage("documentReady"), nullptr);
  const ConversationDocumentGeneration firstGeneration = *item->generation();
  EXPECT_EQ(item->lastDocumentEndReason(), std::nullopt);  // the first view ended no document

  WebKitWebView* second = item->makeWebView();
  show(second);
  EXPECT_EQ(item->lastDocumentEndReason(), std::nullopt);
  EXPECT_EQ(endedGenerations, std::vector<std::string>{firstGeneration.text() + " make-web-view-replacement"});
  const foundation::Json* invalidated = waitForMessage("invalidated");
  ASSERT_NE(invalidated, nullptr);
  EXPECT_EQ(*invalidated->findString("generation"), firstGeneration.text());
  const foundation::Json* secondReady = waitForMessage("documentReady", 1);
  ASSERT_NE(secondReady, nullptr);
  EXPECT_NE(*secondReady->findString("generation"), firstGeneration.text());
  EXPECT_EQ(*secondReady->findString("generation"), item->generation()->text());

  // Dismantling the older view leaves the newer document alone.
  item->dismantleWebView(first);
  EXPECT_EQ(item->webView(), second);
  EXPECT_TRUE(item->generation().has_value());

  std::vector<ConversationWebItem::Property> changes;
  item->addPropertyObserver([&](ConversationWebItem::Property property) { changes.push_back(property); });
  item->setDocumentLoading(false);
  const foundation::Uuid revision = item->documentRevision();
  webkit_web_view_terminate_web_process(second);
  ASSERT_TRUE(runMainLoopUntil([&] { return item->documentRevision() != revision; }));
  EXPECT_EQ(item->lastDocumentEndReason(), "web-content-terminated");
  EXPECT_FALSE(item->generation().has_value());
  EXPECT_TRUE(item->isDocumentLoading());
  EXPECT_FALSE(item->deliveryNeedsRetry());

  WebKitWebView* third = item->makeWebView();
  show(third);
  const foundation::Json* thirdReady = waitForMessage("documentReady", 2);
  ASSERT_NE(thirdReady, nullptr);
  EXPECT_EQ(*thirdReady->findString("generation"), item->generation()->text());
}

TEST_F(ConversationWebItemTest, AMissingPageIsAFailureAndNothingLoads) {
  std::filesystem::remove(resources() / "WayfernConversation.html");
  const auto item = makeItem();
  std::optional<ConversationDocumentReadinessOutcome> readiness;
  item->setNewTaskReplacementReadinessHandler(
      [&](const ConversationWebItemID& id, const ConversationDocumentReadinessOutcome& outcome) {
        EXPECT_EQ(id, item->webItemID());
        readiness = outcome;
      });
  // A resume of the item's thread waits no longer: it fails with the same failure.
  std::vector<std::string> resumeFailures;
  item->setThreadResumeFailureHandler([&](ConversationWebItemFailure failure) { resumeFailures.push_back(failure.code()); });
  WebKitWebView* view = item->makeWebView();
  show(view);
  ASSERT_TRUE(item->lastFailure().has_value());
  EXPECT_EQ(item->lastFailure()->plainText(),
            Failure::bundleResourceMissing("WayfernConversation", "html").plainText());
  ASSERT_TRUE(readiness.has_value());
  EXPECT_EQ(readiness->failure->code(), "bundleResourceMissing");
  EXPECT_EQ(resumeFailures, std::vector<std::string>{"bundleResourceMissing"});
  EXPECT_TRUE(item->isDocumentLoading());
  // The first outcome stays; the handler is not called again.
  readiness.reset();
  item->completeNewTaskReplacementReadiness(ConversationDocumentReadinessOutcome::succeeded());
  EXPECT_FALSE(readiness.has_value());
  EXPECT_FALSE(item->newTaskReplacementReadinessOutcome()->isSuccess());
}

// The reports recorded under `context`, once the reporting queue is idle.
std::vector<platform::NonFatalExceptionModel> reportsOf(const testing::ScopedRecordingClient& client,
                                                        std::string_view context) {
  EXPECT_TRUE(CorvaneTalvoErrorReportingQueue::shared().waitUntilIdle(testing::kIdleDeadline));
  std::vector<platform::NonFatalExceptionModel> found;
  for (const auto& report : client->callsOf<platform::NonFatalExceptionModel>()) {
    if (report.name.starts_with("ai.corvane.talvo." + std::string(context) + ".")) found.push_back(report);
  }
  return found;
}

TEST_F(ConversationWebItemTest, AFailedLoadIsReportedAndLeavesTheDocumentLoading) {
  const testing::ScopedRecordingClient client;
  const auto item = makeItem();
  WebKitWebView* view = item->makeWebView();
  // The page was there when the load began and is gone when the bundle scheme serves the request.
  std::filesystem::remove(resources() / "WayfernConversation.html");
  show(view);
  ASSERT_TRUE(runMainLoopUntil([&] { return !reportsOf(client, "conversation_web_provisional_navigation").empty(); }));
  EXPECT_TRUE(item->isDocumentLoading());
  EXPECT_FALSE(item->hasCommittedDocument());
  EXPECT_EQ(count("documentReady"), 0U);
}

// Conversation views share one web process, so opening or switching a conversation starts none: ending
// it through an older view ends the current one's too, which alone is reported; the next view loads in
// the process started again.
TEST_F(ConversationWebItemTest, ViewsShareOneWebProcessWhoseLossIsReportedOnlyForTheCurrentView) {
  const testing::ScopedRecordingClient client;
  const auto item = makeItem();
  WebKitWebView* first = showReadyView(*item, 0);
  showReadyView(*item, 1);

  const foundation::Uuid revision = item->documentRevision();
  webkit_web_view_terminate_web_process(first);
  ASSERT_TRUE(runMainLoopUntil([&] { return item->documentRevision() != revision; }));
  runMainLoopFor(std::chrono::milliseconds(300));
  const auto reports = reportsOf(client, "conversation_web");
  ASSERT_EQ(reports.size(), 1U);
  EXPECT_NE(reports[0].reason.find("webContentProcessTerminated"), std::string::npos) << reports[0].reason;
  EXPECT_FALSE(reports[0].returnAddresses.empty());

  showReadyView(*item, 2);
}

// Views share a process (and its memory cache), not their handlers: a picture authorised for one view's
// page loads there only, not in another item's page nor in the same item's next view.
TEST_F(ConversationWebItemTest, APictureAuthorisedForOneViewLoadsInThatViewOnly) {
  static constexpr char kPixelPNG[] =
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00"
      "\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0\x1f\x00\x05\x00\x01\xff"
      "\x89\x99\x3d\x1d\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
  const auto picture = resources() / "picture.png";
  writeTestFile(picture, std::string(kPixelPNG, sizeof kPixelPNG - 1));
  const auto first = makeItem();
  const auto second = makeItem();
  WebKitWebView* firstView = showReadyView(*first, 0);
  WebKitWebView* secondView = showReadyView(*second, 1);

  first->fileAccess()->attachmentImageAccess.authorize({picture.string()});
  const std::string load =
      "return await new Promise((resolve) => { const image = new Image(); image.onload = () => resolve('loaded'); "
      "image.onerror = () => resolve('refused'); image.src = 'corvane-talvo-attachment-image://media/" +
      foundation::base64URLEncode(picture.string()) + "'; });";
  EXPECT_EQ(runInPage(secondView, load).text, "refused");
  EXPECT_EQ(runInPage(firstView, load).text, "loaded");
  EXPECT_EQ(runInPage(secondView, load).text, "refused");
  EXPECT_EQ(runInPage(showReadyView(*first, 2), load).text, "refused");
}

TEST_F(ConversationWebItemTest, TheFirstViewTakesTheWarmedViewOnlyOnceItFinishedLoading) {
  warmup_ = std::make_unique<ConversationWebKitWarmup>(resources(), std::chrono::milliseconds(10));
  warmup_->start();
  ASSERT_TRUE(runMainLoopUntil([&] { return warmup_->hasWarmView(); }));
  const auto item = makeItem();
  WebKitWebView* first = item->makeWebView();
  show(first);
  EXPECT_TRUE(warmup_->isFinished());
  ASSERT_NE(waitForMessage("documentReady"), nullptr);

  // A warm-up ended before its delay never builds a view.
  ConversationWebKitWarmup early(resources(), std::chrono::milliseconds(10));
  early.start();
  EXPECT_FALSE(early.takePreparedView().has_value());
  runMainLoopFor(std::chrono::milliseconds(100));
  EXPECT_FALSE(early.hasWarmView());
  early.start();  // over for good
  runMainLoopFor(std::chrono::milliseconds(100));
  EXPECT_FALSE(early.hasWarmView());
}

TEST_F(ConversationWebItemTest, AnItemWithoutAWarmUpOfItsOwnTakesTheProcessWarmedView) {
  ConversationWebKitWarmup& shared = ConversationWebKitWarmup::shared(resources());
  EXPECT_EQ(&ConversationWebKitWarmup::shared("/elsewhere"), &shared);
  EXPECT_EQ(ConversationWebKitWarmup::existingShared(), &shared);
  shared.start();
  ASSERT_TRUE(runMainLoopUntil([&] { return shared.hasWarmView(); }, std::chrono::seconds(30)));
  const auto item = makeItem();
  WebKitWebView* first = item->makeWebView();
  show(first);
  EXPECT_TRUE(shared.isFinished());
  ASSERT_NE(waitForMessage("documentReady"), nullptr);
}

}  // namespace
}  // namespace wayfern
