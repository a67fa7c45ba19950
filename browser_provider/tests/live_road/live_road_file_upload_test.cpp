// A file chooser's upload over the whole road: the provider's broker client, the provider in broker mode, the native
// host chromium started and the stand-in extension in front of a tab showing an upload page. The page opens its chooser
// from a script run as a user gesture, as a program's approved click would.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "browser_provider/approvals/upload/browser_upload_selected_files.hpp"
#include "browser_provider/locator/file_chooser/file_chooser_upload.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/page_waiters/file_chooser/browser_file_chooser_waiter.hpp"
#include "browser_provider/tests/live_road/live_road_fixture.hpp"
#include "foundation/testing/eventually.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
using namespace live_road;

constexpr std::string_view kUploadPage = "/pages/upload_targets.html";

class LiveRoadFileUpload : public LiveRoadFixture {
 protected:
  void SetUp() override {
    LiveRoadFixture::SetUp();
    if (HasFatalFailure()) return;
    startBrokerWithItsConnection(client_, record_);
    if (HasFatalFailure()) return;
    connection_ = std::make_shared<CorvaneZurireviBrowserConnection>(record_, client_);
    const auto tab =
        brokerTabShowing(*client_, brokerTarget(), pages_->url(stand_ins::kFixtureSiteA, "/pages/frames.html"));
    ASSERT_TRUE(tab) << "no tab shows the first page";
    tab_ = *tab;
    openUploadPage();
  }
  void TearDown() override {
    connection_.reset();
    client_.reset();
    LiveRoadFixture::TearDown();
  }

  BrowserConnectionBrokerTarget brokerTarget() const { return {record_.browserInstanceID, record_.connectionID}; }
  BrowserPageTarget target() const { return {record_.browserInstanceID, record_.connectionID, tab_}; }
  FileChooserConnection road() const { return {connection_, client_}; }
  static CorvaneZurireviBrowserConnection::Deadline after(std::chrono::milliseconds delay) {
    return BrowserConnectionClock::now() + delay;
  }

  CallAnswer pageCommand(std::string_view method, JsonObject parameters) const {
    int dispatched = 0;
    return brokerCall(*client_, brokerTarget(), "debugger", "sendCommand",
                      {JsonObject{{"tabId", tab_}}, method, std::move(parameters)}, dispatched);
  }
  // What `expression` evaluates to in the page, by value; nothing when it throws.
  std::optional<Json> pageValue(std::string_view expression, bool userGesture = false) const {
    const auto answer = pageCommand(
        "Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}, {"userGesture", userGesture}});
    const auto* result = answer.result ? answer.result->find("result") : nullptr;
    return result != nullptr && result->find("value") != nullptr ? std::optional(*result->find("value")) : std::nullopt;
  }
  // The upload page loaded in the tab, under a lease given back after.
  void openUploadPage() {
    const auto url = pages_->url(stand_ins::kFixtureSiteA, kUploadPage);
    ASSERT_TRUE(connection_->acquireDebuggerLease(tab_, after(kWaitLimit)));
    ASSERT_TRUE(pageCommand("Page.navigate", {{"url", url}}).result);
    const std::string loaded = "document.readyState === 'complete' && location.href === '" + url + "'";
    EXPECT_TRUE(
        firstWithin(kWaitLimit, [&] { return pageValue(loaded) == Json(true) ? std::optional(true) : std::nullopt; }))
        << "the tab does not show " << url;
    ASSERT_TRUE(connection_->releaseDebuggerLease(tab_, after(kWaitLimit)));
  }
  // The binding of the chooser the input `selector` opens.
  std::optional<BrowserFileChooserBinding> chooserOf(std::string_view selector) {
    CorvaneZurireviBrowserFileChooserWaiter waiter("request-upload", "invocation-upload", target(), 3'000, connection_,
                                                   client_);
    const auto prepared = waiter.prepare();
    EXPECT_TRUE(prepared) << failureText(prepared.error());
    if (!prepared) return std::nullopt;
    pageValue("document.querySelector('" + std::string(selector) + "').click()", true);
    const auto until = std::chrono::steady_clock::now() + kWaitLimit;
    for (auto result = waiter.poll(); std::chrono::steady_clock::now() < until; result = waiter.poll()) {
      if (!result) continue;
      EXPECT_TRUE(*result) << failureText(result->error());
      return *result ? std::optional(**result) : std::nullopt;
    }
    ADD_FAILURE() << "no chooser opened for " << selector;
    return std::nullopt;
  }
  BrowserProgramResolvedUploadFile chosenFile(const std::string& name, const std::string& bytes) const {
    foundation::testing::writeTestFile(root_.path() / name, bytes);
    return validateSelectedFile((root_.path() / name).string()).value();
  }
  // Nobody holds the tab's debugger any more: its page is not reached.
  bool detached() const {
    int dispatched = 0;
    return brokerCall(*client_, brokerTarget(), "debugger", "sendCommand", evaluation(tab_, "1"), dispatched)
               .errorCode == "NOT_ATTACHED";
  }

  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> client_;
  CorvaneZurireviBrowserDiscoveryRecord record_;
  std::shared_ptr<CorvaneZurireviBrowserConnection> connection_;
  std::int64_t tab_ = 0;
  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
};

TEST_F(LiveRoadFileUpload, TheChosenFileReachesTheInputOnceAndThePageSeesItsInputEvent) {
  const auto binding = chooserOf("#single");
  ASSERT_TRUE(binding);
  EXPECT_EQ(revalidateFileChooserBinding(road(), *binding, after(kWaitLimit)), false);
  const auto file = chosenFile("notes.txt", "hello");
  const auto result = uploadFilesToFileInput(road(), *binding, {file}, "digest-live", *invocation_);
  ASSERT_TRUE(result) << failureText(result.error());
  EXPECT_EQ(*result->find("fileCount"), Json(1));
  EXPECT_EQ(*result->find("files"), Json(JsonArray{JsonObject{{"name", "notes.txt"}, {"byteCount", 5}}}));
  // The chooser's lease went with the upload.
  EXPECT_TRUE(detached());

  // The same chooser again: it holds the tab no more, so nothing reaches the input.
  EXPECT_FALSE(uploadFilesToFileInput(road(), *binding, {file}, "digest-live", *invocation_));
  ASSERT_TRUE(connection_->acquireDebuggerLease(tab_, after(kWaitLimit)));
  const Json seen = JsonArray{JsonObject{{"input", "single"}, {"files", JsonArray{JsonArray{"notes.txt", 5}}}}};
  EXPECT_EQ(pageValue("uploadEvents"), std::optional(seen));
  EXPECT_TRUE(connection_->releaseDebuggerLease(tab_, after(kWaitLimit)));
}

TEST_F(LiveRoadFileUpload, AnInputWhoseMultipleFlagChangedIsRefusedBeforeAnyFileIsSet) {
  const auto binding = chooserOf("#several");
  ASSERT_TRUE(binding);
  EXPECT_TRUE(binding->isMultiple);
  ASSERT_EQ(pageValue("document.querySelector('#several').multiple = false"), Json(false));
  const auto result = uploadFilesToFileInput(road(), *binding, {chosenFile("a.txt", "a"), chosenFile("b.txt", "bb")},
                                             "digest-live", *invocation_);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), BrowserProgramFailure::browserFileUploadFailed(
                                BrowserFileUploadFailureKind::chooserBindingInvalid,
                                "file-input-multiple-state-changed", target().jsonValue(), false));
  EXPECT_TRUE(detached());
  EXPECT_TRUE(connection_->acquireDebuggerLease(tab_, after(kWaitLimit)));
  EXPECT_EQ(pageValue("[uploadEvents.length, "
                      "document.querySelector('#several').files.length]"),
            Json(JsonArray{0, 0}));
  EXPECT_TRUE(connection_->releaseDebuggerLease(tab_, after(kWaitLimit)));
}

TEST_F(LiveRoadFileUpload, AChooserOfADocumentTheTabLeftSetsNothing) {
  const auto binding = chooserOf("#single");
  ASSERT_TRUE(binding);
  const auto done = pages_->url(stand_ins::kFixtureSiteA, "/pages/done.html");
  ASSERT_TRUE(pageCommand("Page.navigate", {{"url", done}}).result);
  ASSERT_TRUE(
      firstWithin(kWaitLimit,
                  [&] { return pageValue("location.href") == Json(done) ? std::optional(true) : std::nullopt; }));
  const auto result = uploadFilesToFileInput(road(), *binding, {chosenFile("d.txt", "d")}, "digest-live", *invocation_);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), BrowserProgramFailure::browserFileUploadFailed(
                                BrowserFileUploadFailureKind::sourceDocumentChanged,
                                "source-document-changed-before-file-selection", target().jsonValue(), false));
  EXPECT_TRUE(detached());
}

TEST_F(LiveRoadFileUpload, ADialogTheInputEventOpensLeavesTheUploadsOutcomeUnknown) {
  const auto binding = chooserOf("#announced");
  ASSERT_TRUE(binding);
  // The service's dialog observer is the tab's source of dialog interruptions.
  const auto dialogs = connection_->subscribeDebuggerEvents(
      tab_, after(kWaitLimit), true, std::set<std::string, std::less<>>{"Page.javascriptDialogOpening"});
  ASSERT_TRUE(dialogs) << failureText(dialogs.error());
  const auto result =
      uploadFilesToFileInput(road(), *binding, {chosenFile("c.txt", "ccc")}, "digest-live", *invocation_);
  ASSERT_FALSE(result);
  const auto& failure = result.error().innermostFailure();
  ASSERT_EQ(failure.kind(), BrowserProgramFailure::Case::outcomeUnknownAfterDispatch) << failureText(result.error());
  const auto& payload = failure.payloadAs<OperationReasonPayload>();
  EXPECT_EQ(payload.method, "browser.fileChooser.setFiles");
  EXPECT_EQ(payload.operationDigest, "digest-live");
  EXPECT_EQ(payload.reason, "browserProgram.browserCommandInterrupted");
  EXPECT_NE(result.error().kind(), BrowserProgramFailure::Case::contextualFailure) << failureText(result.error());
  EXPECT_TRUE(connection_->unsubscribeDebuggerEvents(*dialogs, after(kWaitLimit)));
}

}  // namespace
}  // namespace browser_provider
