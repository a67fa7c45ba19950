// File chooser uploads on the whole road: the connected service with the page action dispatch wired as the entry
// wires it, on the provider in broker mode, the native host chromium started and the stand-in extension. A program
// waits for the chooser the page opens, the user's pick reaches the form's input and, once the form is sent, the
// fixture server's log of received requests shows the file's name and bytes. The development route sets nothing
// without the user's pick for the retained chooser.
#include <gtest/gtest.h>

#include "browser_provider/approvals/upload/browser_upload_selected_files.hpp"
#include "browser_provider/page_actions/dispatch/page_action_dispatch.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/tests/live_road/live_road_fixture.hpp"
#include "browser_provider/tests/live_road/live_road_service.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace browser_provider {
namespace {

using namespace live_road;
using Failure = BrowserProgramFailure;

constexpr std::string_view kFileBytes = "hello from the user's pick";

class LiveRoadUpload : public LiveRoadFixture {
 protected:
  void SetUp() override {
    LiveRoadFixture::SetUp();
    if (!HasFatalFailure()) startBrokerWithItsConnection(actorClient_, record_);
    if (HasFatalFailure()) return;
    const auto waits = std::make_shared<std::weak_ptr<BrowserDeferredWaits>>();
    BrowserServiceSubsystems subsystems;
    subsystems.owners[BrowserCallOwnerName::pageActionDispatch] = std::make_shared<PageActionDispatch>(
        pageActionEntries(PageActionServices{.clock = std::make_shared<foundation::SystemClock>(),
                                             .elementActions = nullptr,
                                             .deferredWaits = [waits] { return waits->lock(); },
                                             .developmentFileUploads = true}));
    service_ = liveRoadService(brokerClientSettings(), package_->team(), std::move(subsystems));
    *waits = service_->deferredWaits();
    actor_ = std::make_shared<CorvaneZurireviBrowserConnection>(record_, actorClient_);
    const auto url = pages_->url(stand_ins::kFixtureSiteA, "/pages/upload_form.html");
    int dispatched = 0;
    ASSERT_TRUE(
        brokerCall(*actorClient_, connection(), "tabs", "create", {JsonObject{{"url", url}}}, dispatched).result);
    const auto tab = brokerTabShowing(*actorClient_, connection(), url);
    ASSERT_TRUE(tab) << "no tab shows " << url;
    tab_ = *tab;
    foundation::testing::writeTestFile(root_.path() / "picked.txt", std::string(kFileBytes));
  }
  void TearDown() override {
    if (service_) (void)service_->finishInvocation(invocation_->invocationID());
    service_.reset();
    actor_.reset();
    actorClient_.reset();
    LiveRoadFixture::TearDown();
  }

  BrowserConnectionBrokerTarget connection() const { return {record_.browserInstanceID, record_.connectionID}; }
  BrowserPageTarget target() const { return {record_.browserInstanceID, record_.connectionID, tab_}; }
  static CorvaneZurireviBrowserConnection::Deadline soon() { return BrowserConnectionClock::now() + kWaitLimit; }

  // What `expression` comes to in the page, as a script of the page with a user's gesture would run it; the tab
  // leased for the while.
  std::optional<Json> pageValue(const std::string& expression) {
    EXPECT_TRUE(actor_->acquireDebuggerLease(tab_, soon()));
    int dispatched = 0;
    const auto answer =
        brokerCall(*actorClient_, connection(), "debugger", "sendCommand",
                   {JsonObject{{"tabId", tab_}}, "Runtime.evaluate",
                    JsonObject{{"expression", expression}, {"returnByValue", true}, {"userGesture", true}}},
                   dispatched);
    EXPECT_TRUE(actor_->releaseDebuggerLease(tab_, soon()));
    const auto* result = answer.result ? answer.result->find("result") : nullptr;
    return result != nullptr && result->find("value") ? std::optional(*result->find("value")) : std::nullopt;
  }

  // The id of the chooser the page's input opens while a program waits for it.
  std::optional<std::string> awaitChooser() {
    const Json wait = JsonObject{{"target", target().jsonValue()}, {"timeoutMs", 3'000}};
    const auto registered = service_->deferBrowserCall("browser.page.waitForFileChooser", BrowserProgramJSONValue(wait),
                                                       "wait-" + std::to_string(++waits_), *invocation_);
    EXPECT_TRUE(registered) << failureText(registered.error());
    (void)pageValue("document.getElementById('picked').click(), true");
    return firstWithin(kWaitLimit, [&]() -> std::optional<std::string> {
      for (auto& completion : service_->takeDeferredCompletions(invocation_->invocationID())) {
        if (const auto* failure = std::get_if<Failure>(&completion.result)) {
          ADD_FAILURE() << failureText(*failure);
          return std::string();
        }
        return *std::get<BrowserProgramJSONValue>(completion.result).findString("fileChooserId");
      }
      return std::nullopt;
    });
  }

  std::expected<std::optional<BrowserProgramFileResolutionRequest>, Failure> resolution(std::string_view method,
                                                                                        const Json& arguments) {
    return service_->makeFileResolutionRequest(method, BrowserProgramJSONValue(arguments), "subcall-1", *invocation_);
  }
  std::vector<BrowserProgramResolvedUploadFile> picked() const {
    return {validateSelectedFile((root_.path() / "picked.txt").string()).value()};
  }

  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> actorClient_;
  std::shared_ptr<CorvaneZurireviBrowserConnection> actor_;
  CorvaneZurireviBrowserDiscoveryRecord record_;
  std::unique_ptr<ConnectedBrowserService> service_;
  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
  std::int64_t tab_ = 0;
  int waits_ = 0;
};

TEST_F(LiveRoadUpload, TheUsersPickReachesTheFormAndTheServerOnceAndTheChooserIsThenSpent) {
  const auto chooser = awaitChooser();
  ASSERT_TRUE(chooser && !chooser->empty());
  const Json arguments = JsonObject{{"target", target().jsonValue()}, {"fileChooserId", *chooser}};
  const auto request = resolution("browser.fileChooser.setFiles", arguments);
  ASSERT_TRUE(request && *request) << (request ? "no request" : failureText(request.error()));

  // Approved for this chooser and call only: other arguments fail before anything reaches the page.
  const auto files = picked();
  const Json upper = JsonObject{{"target", target().jsonValue()}, {"fileChooserId", "ABC"}};
  EXPECT_EQ(service_->executeCall("browser.fileChooser.setFiles", BrowserProgramJSONValue(upper), *invocation_, nullptr,
                                  &**request, &files),
            std::unexpected(Failure::workerProtocolViolation("fileChooser.setFiles arguments invalid")));
  EXPECT_EQ(service_->executeCall("browser.fileChooser.setFiles", BrowserProgramJSONValue(arguments), *invocation_,
                                  nullptr, nullptr, &files),
            std::unexpected(Failure::workerProtocolViolation("file chooser resolution binding invalid")));

  const auto set = service_->executeCall("browser.fileChooser.setFiles", BrowserProgramJSONValue(arguments),
                                         *invocation_, nullptr, &**request, &files);
  ASSERT_TRUE(set) << failureText(set.error());
  EXPECT_EQ(
      *set->find("files"),
      Json(JsonArray{JsonObject{{"name", "picked.txt"}, {"byteCount", static_cast<std::int64_t>(kFileBytes.size())}}}));
  EXPECT_EQ(pageValue("JSON.stringify(uploadEvents)"),
            Json("[[[\"picked.txt\"," + std::to_string(kFileBytes.size()) + "]]]"));

  ASSERT_TRUE(pageValue("document.getElementById('form').submit(), true"));
  const auto received = firstWithin(kWaitLimit, [&]() -> std::optional<std::string> {
    for (const auto& seen : pages_->requests()) {
      if (seen.method == "POST" && seen.target == "/upload") return seen.body;
    }
    return std::nullopt;
  });
  ASSERT_TRUE(received) << "the form never reached the server";
  EXPECT_NE(received->find("filename=\"picked.txt\""), std::string::npos);
  EXPECT_NE(received->find(kFileBytes), std::string::npos);

  // Spent: a second call fails while its form would be built, and the approved one again at execution.
  const auto again = resolution("browser.fileChooser.setFiles", arguments);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), Failure::browserFileUploadFailed(BrowserFileUploadFailureKind::chooserNotFound,
                                                            "file-chooser-id-not-active", target().jsonValue(), false));
  const auto replayed = service_->executeCall("browser.fileChooser.setFiles", BrowserProgramJSONValue(arguments),
                                              *invocation_, nullptr, &**request, &files);
  ASSERT_FALSE(replayed);
  EXPECT_EQ(replayed.error(),
            Failure::browserFileUploadFailed(BrowserFileUploadFailureKind::chooserNotFound,
                                             "file-chooser-consumed-or-stale", target().jsonValue(), false));
}

TEST_F(LiveRoadUpload, TheDevelopmentRouteSetsOnlyTheFilesTheUserPickedForTheRetainedChooser) {
  const auto chooser = awaitChooser();
  ASSERT_TRUE(chooser && !chooser->empty());
  const Json retain = JsonObject{{"target", target().jsonValue()}, {"fileChooserId", *chooser}};
  const auto token = service_->executeCall("browser.fileChooser.retainForDevelopment", BrowserProgramJSONValue(retain),
                                           *invocation_, nullptr, nullptr, nullptr);
  ASSERT_TRUE(token && token->ifString()) << (token ? "not a token" : failureText(token.error()));
  // The program names a file of the user's; without the user's pick for this chooser nothing is set.
  const Json arguments = JsonObject{{"target", target().jsonValue()},
                                    {"token", *token->ifString()},
                                    {"files", JsonArray{(root_.path() / "picked.txt").string()}}};
  const auto refused =
      service_->executeCall("browser.fileChooser.setDevelopmentFiles", BrowserProgramJSONValue(arguments), *invocation_,
                            nullptr, nullptr, nullptr);
  EXPECT_EQ(refused,
            std::unexpected(Failure::fileResolutionResponseInvalid("retained-chooser-authorization-required")));
  EXPECT_EQ(pageValue("JSON.stringify(uploadEvents)"), Json("[]"));

  const auto request = resolution("browser.fileChooser.setDevelopmentFiles", arguments);
  ASSERT_TRUE(request && *request) << (request ? "no request" : failureText(request.error()));
  const auto files = picked();
  const auto set = service_->executeCall("browser.fileChooser.setDevelopmentFiles", BrowserProgramJSONValue(arguments),
                                         *invocation_, nullptr, &**request, &files);
  ASSERT_TRUE(set) << failureText(set.error());
  EXPECT_EQ(*set, Json(JsonObject{}));
  EXPECT_EQ(pageValue("JSON.stringify(uploadEvents)"),
            Json("[[[\"picked.txt\"," + std::to_string(kFileBytes.size()) + "]]]"));
  // The token served once.
  EXPECT_EQ(service_->executeCall("browser.fileChooser.setDevelopmentFiles", BrowserProgramJSONValue(arguments),
                                  *invocation_, nullptr, &**request, &files),
            std::unexpected(Failure::browserFileUploadFailed(BrowserFileUploadFailureKind::chooserNotFound,
                                                             "development-file-chooser-scope-mismatch",
                                                             target().jsonValue(), false)));
}

}  // namespace
}  // namespace browser_provider
