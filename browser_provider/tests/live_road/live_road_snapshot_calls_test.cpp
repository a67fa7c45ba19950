// "browser.page.select" and "browser.page.fill" on snapshot references over the whole road: the page action
// dispatch's entries on the provider's broker client, the provider in broker mode, chromium with the stand-in
// extension, and the fixture pages. Each call's approval is prepared and, when the user approves, executed as
// the service runs a page-changing call; a declined approval is never executed.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "browser_provider/approvals/bindings/browser_page_select_binding.hpp"
#include "browser_provider/element_actions/semantic_revalidation/fill_accessibility_element.hpp"
#include "browser_provider/page_actions/native_select/native_select_page_actions.hpp"
#include "browser_provider/page_actions/page_fill/page_fill_page_actions.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/prepared_sessions/broker_connection/broker_page_session_connection.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"
#include "browser_provider/service/testing/single_connection.hpp"
#include "browser_provider/tests/live_road/live_road_fixture.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace browser_provider {
namespace {

using namespace live_road;
using Failure = BrowserProgramFailure;
using Session = CorvaneZurireviDebuggerPageSession;

class LiveRoadSnapshotCalls : public LiveRoadFixture {
 protected:
  void SetUp() override {
    LiveRoadFixture::SetUp();
    if (HasFatalFailure()) return;
    startBrokerWithItsConnection(client_, record_);
    if (HasFatalFailure()) return;
    connection_ = std::make_shared<CorvaneZurireviBrowserConnection>(record_, client_);
    connections_ = std::make_unique<testing::SingleConnection>(connection_, client_);
    const PageActionServices services{clock_, nullptr};
    addNativeSelectPageActions(entries_, services);
    addPageFillPageActions(entries_, services);
  }
  void TearDown() override {
    connections_.reset();
    connection_.reset();
    client_.reset();
    LiveRoadFixture::TearDown();
  }

  void openPage(const std::string& page) {
    const BrowserConnectionBrokerTarget target{record_.browserInstanceID, record_.connectionID};
    const auto url = pages_->url(stand_ins::kFixtureSiteA, "/pages/" + page);
    int dispatched = 0;
    const auto created = brokerCall(*client_, target, "tabs", "create", {JsonObject{{"url", url}}}, dispatched);
    ASSERT_TRUE(created.result) << created.errorCode;
    const auto tab = brokerTabShowing(*client_, target, url);
    ASSERT_TRUE(tab) << "no tab shows " << url;
    tabID_ = *tab;
  }

  BrowserPageTarget target() const { return {record_.browserInstanceID, record_.connectionID, tabID_}; }

  template <class Body>
  auto inPage(Body&& body) {
    BrokerPageSessionConnection pages(*client_, *connection_);
    Session session(pages, *clock_, target(), CorvaneZurireviPageOperation::inspect, clock_->now() + kWaitLimit);
    return runPrepared(session, body);
  }

  Json pageValue(const std::string& expression) {
    auto answer = inPage([&](Session& s) {
      return s.sendCommand("Runtime.evaluate", JsonObject{{"expression", expression}, {"returnByValue", true}});
    });
    const auto* result = answer ? answer->find("result") : nullptr;
    const auto* value = result != nullptr ? result->find("value") : nullptr;
    EXPECT_NE(value, nullptr) << expression;
    return value != nullptr ? *value : Json();
  }

  // The element `selector` selects, registered in this invocation as a page snapshot of one element would
  // record it: {snapshot id, element reference}.
  std::pair<std::string, std::string> snapshotOf(const std::string& selector) {
    auto registered = inPage([&](Session& s) -> std::expected<std::pair<std::string, std::string>, Failure> {
      auto mainFrame = fetchFrameTree(s);
      if (!mainFrame) return std::unexpected(mainFrame.error());
      auto object =
          s.sendCommand("Runtime.evaluate", JsonObject{{"expression", "document.querySelector('" + selector + "')"}});
      if (!object) return std::unexpected(object.error());
      const auto objectID = *object->find("result")->findString("objectId");
      auto described = s.sendCommand("DOM.describeNode", JsonObject{{"objectId", objectID}});
      (void)s.sendCommand("Runtime.releaseObject", JsonObject{{"objectId", objectID}});
      if (!described) return std::unexpected(described.error());
      const auto backendNodeID = *described->find("node")->find("backendNodeId")->ifInteger();
      auto tree = s.sendCommand("Accessibility.getPartialAXTree",
                                JsonObject{{"backendNodeId", backendNodeID}, {"fetchRelatives", false}});
      if (!tree) return std::unexpected(tree.error());
      auto node = parseFillAXNodes(*tree, backendNodeID);
      if (!node) return std::unexpected(node.error());
      BrowserPageRevisionCandidate candidate{selector,
                                             {node->accessibilityNodeID, backendNodeID, node->role, node->name},
                                             JsonObject{{"role", node->role}, {"name", node->name}}};
      auto projection = invocation_->registerPageSnapshot(target(), mainFrame->frameID, mainFrame->loaderID,
                                                          mainFrame->url, {std::move(candidate)}, true);
      if (!projection) return std::unexpected(projection.error());
      return std::pair{projection->snapshotID, *projection->elements.front().findString("elementRef")};
    });
    EXPECT_TRUE(registered) << selector << ": " << (registered ? "" : failureText(registered.error()));
    return registered.value_or(std::pair<std::string, std::string>{});
  }

  Json selectArguments(const std::string& selector, JsonArray options) {
    const auto [snapshotID, elementReference] = snapshotOf(selector);
    return JsonObject{{"target", target().jsonValue()},
                      {"snapshotId", snapshotID},
                      {"elementRef", elementReference},
                      {"options", std::move(options)}};
  }

  Json fillArguments(const std::string& selector, std::string value) {
    const auto [snapshotID, elementReference] = snapshotOf(selector);
    return JsonObject{{"target", target().jsonValue()},
                      {"snapshotId", snapshotID},
                      {"elementRef", elementReference},
                      {"value", std::move(value)}};
  }

  std::expected<std::optional<BrowserProgramActionApprovalRequest>, Failure> prepare(std::string_view method,
                                                                                     const Json& arguments) {
    return entries_.find(method)->prepareApproval(
        PageActionApprovalCall{method, arguments, "subcall-1", *invocation_, *connections_});
  }

  std::expected<BrowserProgramJSONValue, Failure> execute(std::string_view method, const Json& arguments,
                                                          const BrowserProgramActionApprovalRequest& approved) {
    return entries_.find(method)->execute(
        BrowserOwnedCall{method, arguments, invocation_.get(), &approved, nullptr, nullptr, nullptr, *connections_});
  }

  // The approval prepared and then executed, as when the user approves.
  std::expected<BrowserProgramJSONValue, Failure> approved(std::string_view method, const Json& arguments) {
    auto approval = prepare(method, arguments);
    if (!approval) return std::unexpected(std::move(approval.error()));
    EXPECT_TRUE(approval->has_value());
    if (!approval->has_value()) return BrowserProgramJSONValue();
    return execute(method, arguments, **approval);
  }

  std::shared_ptr<foundation::SystemClock> clock_ = std::make_shared<foundation::SystemClock>();
  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> client_;
  std::shared_ptr<CorvaneZurireviBrowserConnection> connection_;
  std::unique_ptr<testing::SingleConnection> connections_;
  CorvaneZurireviBrowserDiscoveryRecord record_;
  PageActionEntries entries_;
  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
  std::int64_t tabID_ = 0;
};

Json byValue(std::string value) { return JsonObject{{"kind", "value"}, {"value", std::move(value)}}; }

// The frames of a page of 31 same-site frames, read from the text of chromium's answer as it came through
// the host and the broker: the same frames the decoded answer gives, the main frame first and alone main.
TEST_F(LiveRoadSnapshotCalls, APageWithFramesReadsItsFramesFromTheAnswersText) {
  openPage("visible_text_thirty_two_frames.html");
  if (HasFatalFailure()) return;
  const auto loaded = inPage([](Session& s) {
    return s.sendCommand("Runtime.evaluate",
                         JsonObject{{"expression",
                                     "new Promise(done => document.readyState === 'complete' ? done(true)"
                                     " : addEventListener('load', () => done(true)))"},
                                    {"awaitPromise", true},
                                    {"returnByValue", true}});
  });
  ASSERT_TRUE(loaded) << loaded.error().code();
  struct Reads {
    std::vector<BrowserPageFrame> fromText;
    BrowserPageMainFrame mainFromText;
    std::vector<BrowserPageFrame> fromValue;
  };
  const auto reads = inPage([](Session& s) -> std::expected<Reads, Failure> {
    auto frames = fetchFrameList(s);
    if (!frames) return std::unexpected(frames.error());
    auto main = fetchFrameTree(s);
    if (!main) return std::unexpected(main.error());
    auto answer = s.sendCommand("Page.getFrameTree", JsonObject{});
    if (!answer) return std::unexpected(answer.error());
    const auto* tree = answer->find("frameTree");
    if (tree == nullptr) return std::unexpected(Failure::pageSnapshotInvalid("Page.getFrameTree", "no frame tree"));
    auto decoded = collectBrowserPageFrames(*tree);
    if (!decoded) return std::unexpected(decoded.error());
    return Reads{std::move(*frames), std::move(*main), std::move(*decoded)};
  });
  ASSERT_TRUE(reads) << reads.error().code();
  ASSERT_EQ(reads->fromText.size(), 32U);
  EXPECT_EQ(reads->fromText, reads->fromValue);
  EXPECT_TRUE(reads->fromText[0].isMain);
  EXPECT_TRUE(reads->fromText[0].url.ends_with("/pages/visible_text_thirty_two_frames.html"));
  EXPECT_EQ(reads->mainFromText, reads->fromText[0].document());
  std::set<std::string> ids;
  for (std::size_t index = 1; index < reads->fromText.size(); ++index) {
    const auto& frame = reads->fromText[index];
    SCOPED_TRACE(frame.url);
    EXPECT_FALSE(frame.isMain);
    EXPECT_TRUE(frame.url.ends_with("/pages/visible_text_leaf.html?" + std::to_string(index - 1)));
    ids.insert(frame.frameID);
  }
  EXPECT_EQ(ids.size(), 31U);
}

TEST_F(LiveRoadSnapshotCalls, ApprovedSelectLandsAndDeclinedOneLeavesThePageUntouched) {
  openPage("native_select.html");
  ASSERT_FALSE(HasFatalFailure());
  // Declined: the approval was shown, never executed.
  const auto declined = prepare("browser.page.select", selectArguments("#size", {byValue("s")}));
  ASSERT_TRUE(declined && declined->has_value()) << (declined ? "" : failureText(declined.error()));
  EXPECT_NE((*declined)->message.find("Resolved options (untrusted page content): "), std::string::npos);
  EXPECT_EQ(pageValue("document.getElementById('size').value"), Json("m"));
  EXPECT_EQ(pageValue("window.selectEvents.length"), Json(0));

  const auto selected =
      approved("browser.page.select", selectArguments("#toppings", {byValue("ham"), byValue("olive")}));
  ASSERT_TRUE(selected) << failureText(selected.error());
  EXPECT_EQ(*selected->find("selectedOptions"),
            Json(JsonArray{JsonObject{{"index", 1}, {"value", "ham"}, {"label", "Ham"}},
                           JsonObject{{"index", 2}, {"value", "olive"}, {"label", "Olive"}}}));
  EXPECT_EQ(pageValue("Array.from(document.getElementById('toppings').selectedOptions, o => o.index)"),
            Json(JsonArray{1, 2}));
  EXPECT_EQ(pageValue("window.selectEvents.join(' ')"), Json("toppings:input toppings:change"));
}

TEST_F(LiveRoadSnapshotCalls, ApprovalOfAnotherElementIsRefusedBeforeThePageIsTouched) {
  openPage("native_select.html");
  ASSERT_FALSE(HasFatalFailure());
  const auto arguments = selectArguments("#size", {byValue("s")});
  auto approval = prepare("browser.page.select", arguments);
  ASSERT_TRUE(approval && approval->has_value());
  // An approval whose binding names another element, consistent with itself and these arguments.
  auto other = *(*approval)->selectBinding();
  other.element.elementReference = "another-element";
  const auto forged = *makeSelectApprovalRequest(other, arguments, "subcall-1");
  const auto refused = execute("browser.page.select", arguments, forged);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().payloadAs<std::string>(), "page.select approved binding does not match request");
  EXPECT_EQ(pageValue("document.getElementById('size').value"), Json("m"));
}

TEST_F(LiveRoadSnapshotCalls, FillWritesEachKindOfControlAndNeverShowsThePassword) {
  openPage("fill_controls.html");
  ASSERT_FALSE(HasFatalFailure());
  struct Case {
    const char* selector;
    const char* value;
    const char* read;  // the property the page holds the text in
  };
  const Case cases[] = {
      {"#short", "abcde", "value"},    {"#number", "12.5", "value"}, {"#secret", "hunter2-secret", "value"},
      {"#notes", "one\ntwo", "value"}, {"#plain", "", "value"},      {"#editable", "Other words", "textContent"},
  };
  for (const auto& c : cases) {
    const auto arguments = fillArguments(c.selector, c.value);
    auto approval = prepare("browser.page.fill", arguments);
    ASSERT_TRUE(approval && approval->has_value())
        << c.selector << ": " << (approval ? "" : failureText(approval.error()));
    const auto filled = execute("browser.page.fill", arguments, **approval);
    ASSERT_TRUE(filled) << c.selector << ": " << failureText(filled.error());
    EXPECT_EQ(pageValue(std::string("document.querySelector('") + c.selector + "')." + c.read), Json(c.value))
        << c.selector;
    const auto shown = foundation::writeJson((*approval)->presentation).value_or("") + (*approval)->message +
                       foundation::writeJson(*filled).value_or("");
    if (std::string_view(c.selector) == "#secret") {
      EXPECT_EQ(shown.find(c.value), std::string::npos) << "the password is shown: " << shown;
    }
  }
  struct Refusal {
    const char* selector;
    const char* value;
    BrowserPageFillFailureKind kind;
  };
  const Refusal refusals[] = {
      {"#short", "abcdef", BrowserPageFillFailureKind::valueInvalidForControl},
      {"#number", "twelve", BrowserPageFillFailureKind::valueInvalidForControl},
      {"#readonly", "x", BrowserPageFillFailureKind::readOnly},
      {"#plain-div", "x", BrowserPageFillFailureKind::unsupportedElement},
  };
  for (const auto& r : refusals) {
    const auto approval = prepare("browser.page.fill", fillArguments(r.selector, r.value));
    ASSERT_FALSE(approval) << r.selector;
    const auto& innermost = approval.error().innermostFailure();
    ASSERT_EQ(innermost.kind(), Failure::Case::pageFillFailed) << r.selector << ": " << failureText(approval.error());
    EXPECT_EQ(innermost.payloadAs<FillFailurePayload>().kind, r.kind) << r.selector;
  }
  EXPECT_EQ(pageValue("document.querySelector('#readonly').value"), Json("fixed"));
}

}  // namespace
}  // namespace browser_provider
