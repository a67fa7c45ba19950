#include <gtest/gtest.h>

#include "browser_provider/approvals/action_approval/approval_text.hpp"
#include "browser_provider/service/tabs/new_tab_call.hpp"
#include "browser_provider/service/tabs/tab_close_call.hpp"
#include "browser_provider/service/testing/answering_broker.hpp"
#include "browser_provider/service/testing/single_connection.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/crypto/sha256.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using testing::BrokerAnswer;

// The extension side of the tab calls: answers by "namespace.method", keeps every call's arguments.
class TabBrowser {
 public:
  using Answer = std::function<BrokerAnswer(const JsonObject& call)>;

  explicit TabBrowser(std::map<std::string, Answer> answers)
      : answers_(std::move(answers)),
        broker_([this](const BrokerRequest& request) { return answer(request); }),
        client_(broker_.makeClient()),
        connections_(std::make_shared<CorvaneZurireviBrowserConnection>(
                         testing::hostRecord("instance-1", "connection-1", 1), client_),
                     client_) {}
  ~TabBrowser() { client_->disconnect(); }

  testing::AnsweringBroker& broker() { return broker_; }
  BrowserConnectionAcquiring& connections() { return connections_; }
  // "namespace.method" of every extension call, in order.
  std::vector<std::string> calls() {
    std::vector<std::string> names;
    for (const auto& call : sent()) names.push_back(nameOf(call));
    return names;
  }
  std::vector<JsonObject> sent() {
    std::vector<JsonObject> calls;
    for (const auto& request : broker_.requests()) {
      if (request.operation == "connection.call") calls.push_back(request.arguments);
    }
    return calls;
  }

  std::expected<BrowserProgramJSONValue, Failure> run(std::string_view method, const Json& arguments,
                                                      BrowserCallOwner& owner) {
    const BrowserProgramJSONValue value(arguments);
    return owner.execute(BrowserOwnedCall{method, value, nullptr, nullptr, nullptr, nullptr, nullptr, connections_});
  }

 private:
  static std::string nameOf(const JsonObject& call) {
    return *foundation::findString(call, "namespace") + "." + *foundation::findString(call, "method");
  }
  BrokerAnswer answer(const BrokerRequest& request) {
    if (request.operation != "connection.call") return Json(nullptr);
    const auto found = answers_.find(nameOf(request.arguments));
    if (found == answers_.end()) {
      return Failure::zurireviAPIError("API_ERROR", "unexpected " + nameOf(request.arguments));
    }
    return found->second(request.arguments);
  }

  std::map<std::string, Answer> answers_;
  testing::AnsweringBroker broker_;
  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> client_;
  testing::SingleConnection connections_;
};

JsonObject tabValue(std::int64_t id, std::int64_t windowID, JsonObject changes = {}) {
  JsonObject tab{{"id", id},          {"windowId", windowID}, {"index", 0},       {"active", true},
                 {"highlighted", true}, {"incognito", false},  {"pinned", false}};
  for (auto& [key, value] : changes) tab.insert_or_assign(key, std::move(value));
  return tab;
}

TabBrowser::Answer constant(Json value) {
  return [value = std::move(value)](const JsonObject&) -> BrokerAnswer { return value; };
}

JsonObject connectionArguments(JsonObject extra = {}) {
  extra.emplace("browserInstanceId", "instance-1");
  extra.emplace("connectionId", "connection-1");
  return extra;
}

std::string digestOf(const JsonObject& named) {
  return sha256HexDigestString(foundation::sha256(encodedData(named).value()));
}

template <class Result>
Failure tabFailureOf(const Result& result) {
  return result ? Failure::workerProtocolViolation("no failure") : result.error();
}

// The new tab call on a virtual clock: its proof's pauses advance it, so three seconds pass at once.
struct VirtualNewTab {
  std::shared_ptr<foundation::VirtualClock> clock = std::make_shared<foundation::VirtualClock>();
  NewTabCall call{clock, [clock = clock](foundation::Clock::Duration pause) { clock->advance(pause); }};
};

TEST(NewTabCall, ArgumentsAreRefusedBeforeAnythingIsSent) {
  TabBrowser browser({});
  VirtualNewTab newTab;
  const Failure windowRefused = Failure::workerProtocolViolation("windowId must be a positive Chrome identifier");
  const std::pair<Json, Failure> cases[] = {
      {connectionArguments({{"windowId", 0}}), windowRefused},
      {connectionArguments({{"windowId", -1}}), windowRefused},
      {connectionArguments({{"windowId", std::int64_t{2'147'483'648}}}), windowRefused},
      {connectionArguments({{"windowId", "3"}}), windowRefused},
      {connectionArguments({{"url", "https://a.test/"}}),
       Failure::workerProtocolViolation("browser connection target arguments invalid")},
      {JsonObject{{"browserInstanceId", "instance-1"}},
       Failure::workerProtocolViolation("browser connection target arguments invalid")},
  };
  for (const auto& [arguments, failure] : cases) {
    EXPECT_EQ(tabFailureOf(browser.run("browser.tabs.new", arguments, newTab.call)), failure);
  }
  EXPECT_TRUE(browser.sent().empty());
}

TEST(NewTabCall, ABlankTabIsProvenByItsWindowsListing) {
  const struct {
    std::string_view name;
    JsonObject listed;
    std::string navigationState;
  } cases[] = {
      {"committed", tabValue(11, 3, {{"url", "about:blank"}}), "committedAboutBlank"},
      {"pending", tabValue(11, 3, {{"pendingUrl", "about:blank"}}), "pendingAboutBlank"},
  };
  for (const auto& rule : cases) {
    SCOPED_TRACE(rule.name);
    TabBrowser browser({{"tabs.create", constant(tabValue(11, 3))}, {"tabs.query", constant(JsonArray{rule.listed})}});
    VirtualNewTab newTab;
    const auto result = browser.run("browser.tabs.new", connectionArguments(), newTab.call);
    ASSERT_TRUE(result.has_value()) << result.error().code();
    const JsonObject& answer = *result->ifObject();
    EXPECT_EQ(browser.calls(), (std::vector<std::string>{"tabs.create", "tabs.query"}));
    EXPECT_EQ(browser.sent()[0].at("arguments"),
              Json(JsonArray{JsonObject{{"active", true}, {"pinned", false}, {"url", "about:blank"}}}));
    EXPECT_EQ(browser.sent()[1].at("arguments"), Json(JsonArray{JsonObject{{"windowId", 3}}}));
    EXPECT_TRUE(browser.sent()[1].contains("timeoutMs"));
    EXPECT_EQ(answer.at("target"), Json(connectionArguments({{"tabId", 11}, {"windowId", 3}})));
    const JsonObject& tab = *answer.at("tab").ifObject();
    EXPECT_EQ(*foundation::findString(tab, "navigationState"), rule.navigationState);
    EXPECT_EQ(tab.contains("pendingUrl"), rule.listed.contains("pendingUrl"));
    EXPECT_EQ(*foundation::findString(answer, "operationDigest"),
              digestOf({{"method", "browser.tabs.new"}, {"argument", connectionArguments()}}));
    EXPECT_EQ(answer.at("availableNextSteps"), Json(JsonArray{"browser.page.navigate", "browser.tabs.list"}));
  }
}

TEST(NewTabCall, ANamedWindowMustBeListedOnceAndNormal) {
  const JsonObject normal{{"id", 3}, {"focused", true}, {"incognito", false}, {"alwaysOnTop", false},
                          {"type", "normal"}};
  JsonObject popup = normal;
  popup.insert_or_assign("type", "popup");
  const Failure notFound = Failure::tabNewFailed(BrowserTabNewFailureKind::targetWindowNotFound,
                                                 "exact-window-not-present", false, std::nullopt);
  const std::pair<JsonArray, std::optional<Failure>> cases[] = {
      {JsonArray{normal}, std::nullopt},
      {JsonArray{normal, normal}, notFound},
      {JsonArray{}, notFound},
      {JsonArray{popup},
       Failure::tabNewFailed(BrowserTabNewFailureKind::targetWindowUnsupported, "target-window-type-must-be-normal",
                             false, std::nullopt)},
  };
  for (const auto& [windows, failure] : cases) {
    TabBrowser browser({{"windows.getAll", constant(windows)},
                        {"tabs.create", constant(tabValue(11, 3))},
                        {"tabs.query", constant(JsonArray{tabValue(11, 3, {{"url", "about:blank"}})})}});
    VirtualNewTab newTab;
    const auto result = browser.run("browser.tabs.new", connectionArguments({{"windowId", 3}}), newTab.call);
    if (failure) {
      EXPECT_EQ(tabFailureOf(result), *failure);
      EXPECT_EQ(browser.calls(), std::vector<std::string>{"windows.getAll"});
      continue;
    }
    ASSERT_TRUE(result.has_value()) << result.error().code();
    EXPECT_EQ(browser.sent()[0].at("arguments"), Json(JsonArray{JsonObject{{"populate", false}}}));
    EXPECT_EQ(browser.sent()[1].at("arguments"),
              Json(JsonArray{JsonObject{
                  {"active", true}, {"pinned", false}, {"url", "about:blank"}, {"windowId", 3}}}));
  }
}

TEST(NewTabCall, ATabNotProvenIsReportedWithWhereItWasCreated) {
  const JsonObject createdTarget = connectionArguments({{"tabId", 11}, {"windowId", 3}});
  const auto verification = [&](std::string evidence) {
    return Failure::tabNewFailed(BrowserTabNewFailureKind::verificationFailed, std::move(evidence), true,
                                 BrowserProgramJSONValue(createdTarget));
  };
  const struct {
    std::string_view name;
    JsonArray listing;
    std::size_t queries;
    Failure failure;
  } cases[] = {
      {"never listed", JsonArray{tabValue(12, 3)}, 5,
       verification("created-tab-terminal-state-invalid:created-tab-not-observed")},
      {"pinned", JsonArray{tabValue(11, 3, {{"pinned", true}, {"url", "about:blank"}})}, 5,
       verification("created-tab-terminal-state-invalid:active=true,pinned=true,url=committed-about-blank")},
      {"loading elsewhere", JsonArray{tabValue(11, 3, {{"url", "https://a.test/"}})}, 1,
       verification("created-tab-committed-url-changed")},
      {"pending elsewhere", JsonArray{tabValue(11, 3, {{"pendingUrl", "https://a.test/"}})}, 1,
       verification("created-tab-pending-url-changed")},
      {"listed twice", JsonArray{tabValue(11, 3), tabValue(11, 3)}, 1, verification("created-tab-id-not-unique")},
  };
  for (const auto& rule : cases) {
    SCOPED_TRACE(rule.name);
    TabBrowser browser({{"tabs.create", constant(tabValue(11, 3))}, {"tabs.query", constant(rule.listing)}});
    VirtualNewTab newTab;
    const auto started = newTab.clock->now();
    EXPECT_EQ(tabFailureOf(browser.run("browser.tabs.new", connectionArguments(), newTab.call)), rule.failure);
    EXPECT_EQ(browser.calls().size(), 1 + rule.queries);
    EXPECT_EQ(newTab.clock->now() - started, (rule.queries - 1) * NewTabCall::kProofPause);
  }
}

// Listings that are slow to come use up the proof's three seconds: no further query goes out after them,
// and each one asks only for the time left.
TEST(NewTabCall, TheProofEndsWithItsThreeSeconds) {
  VirtualNewTab newTab;
  TabBrowser browser({{"tabs.create", constant(tabValue(11, 3))},
                      {"tabs.query", [&](const JsonObject&) -> BrokerAnswer {
                         newTab.clock->advance(std::chrono::seconds(1));
                         return Json(JsonArray{});
                       }}});
  EXPECT_EQ(tabFailureOf(browser.run("browser.tabs.new", connectionArguments(), newTab.call)),
            Failure::tabNewFailed(BrowserTabNewFailureKind::verificationFailed,
                                  "created-tab-terminal-state-invalid:created-tab-not-observed", true,
                                  BrowserProgramJSONValue(connectionArguments({{"tabId", 11}, {"windowId", 3}}))));
  const auto sent = browser.sent();
  ASSERT_EQ(browser.calls(), (std::vector<std::string>{"tabs.create", "tabs.query", "tabs.query", "tabs.query"}));
  EXPECT_EQ(sent[1].at("timeoutMs"), Json(3'000));
  EXPECT_EQ(sent[2].at("timeoutMs"), Json(1'900));
  EXPECT_EQ(sent[3].at("timeoutMs"), Json(800));
}

TEST(NewTabCall, TheExtensionsRefusalOfTheCreateIsReportedAsRejected) {
  TabBrowser browser({{"tabs.create", [](const JsonObject&) -> BrokerAnswer {
                         return Failure::zurireviAPIError("API_ERROR", "No window with id: 3.");
                       }}});
  VirtualNewTab newTab;
  EXPECT_EQ(tabFailureOf(browser.run("browser.tabs.new", connectionArguments(), newTab.call)).innermostFailure(),
            Failure::tabNewFailed(BrowserTabNewFailureKind::zurireviRejected, "API_ERROR: No window with id: 3.", true,
                                  std::nullopt));
}

// Records what the close dropped, and when.
class RecordingRelease final : public ClosedTabStateRelease {
 public:
  void forgetDispatchedTab(const BrowserPageTarget& target) override {
    events.push_back("forget " + std::to_string(target.tabID));
  }
  std::expected<void, Failure> releaseClosedTab(const BrowserPageTarget& target) override {
    events.push_back("release " + std::to_string(target.tabID));
    return {};
  }
  std::vector<std::string> events;
};

TEST(TabCloseCall, ArgumentsNeedAnExactConnectionAndTabID) {
  TabBrowser browser({});
  TabCloseCall closeTab;
  const std::pair<Json, Failure> cases[] = {
      {connectionArguments({{"tabId", 0}}),
       Failure::workerProtocolViolation("tabId must be a positive Chrome identifier")},
      {connectionArguments({{"tabId", "7"}}),
       Failure::workerProtocolViolation("tabId must be a positive Chrome identifier")},
      {connectionArguments(),
       Failure::workerProtocolViolation("tabs.close requires an exact browser connection and tabId")},
      {connectionArguments({{"tabId", 7}, {"windowId", 1}}),
       Failure::workerProtocolViolation("browser connection target arguments invalid")},
  };
  for (const auto& [arguments, failure] : cases) {
    EXPECT_EQ(tabFailureOf(browser.run("browser.tabs.close", arguments, closeTab)), failure);
  }
  EXPECT_TRUE(browser.sent().empty());
}

JsonArray tabsOf(std::size_t count, std::int64_t firstID) {
  JsonArray tabs;
  for (std::size_t offset = 0; offset < count; ++offset) tabs.push_back(tabValue(firstID + offset, 2));
  return tabs;
}

TEST(TabCloseCall, AClosedTabIsProvenGoneByTheListingOfAllTabs) {
  const JsonObject source = tabValue(7, 2, {{"url", "https://a.test/"}, {"title", "A"}});
  const Failure tooMany = Failure::resourceLimit(BrowserProgramResource::browserTabs, 256);
  const struct {
    std::string_view name;
    bool answerRemoval;
    JsonArray listing;
    std::optional<Failure> failure;
  } cases[] = {
      {"answered and gone", true, JsonArray{tabValue(8, 2)}, std::nullopt},
      {"unanswered and gone", false, JsonArray{}, std::nullopt},
      {"256 other tabs", true, tabsOf(256, 100), std::nullopt},
      {"answered and still there", true, JsonArray{tabValue(8, 2), source},
       Failure::tabCloseFailed(BrowserTabCloseFailureKind::verificationFailed, "closed-tab-still-listed", true)},
      {"answered, more tabs than a listing holds", true, tabsOf(257, 100),
       Failure::tabCloseFailed(BrowserTabCloseFailureKind::verificationFailed, tooMany.code(), true)},
      {"answered, a listed tab malformed", true, JsonArray{JsonObject{{"id", 8}}},
       Failure::tabCloseFailed(BrowserTabCloseFailureKind::verificationFailed,
                               Failure::zurireviResponseInvalid("tabs.query", "tab-required-fields-invalid").code(),
                               true)},
  };
  for (const auto& rule : cases) {
    SCOPED_TRACE(rule.name);
    auto release = std::make_shared<RecordingRelease>();
    TabBrowser browser({{"tabs.get", constant(source)},
                        {"tabs.query", constant(rule.listing)},
                        {"tabs.remove", [&](const JsonObject&) -> BrokerAnswer {
                           if (rule.answerRemoval) return Json(nullptr);
                           return Failure::browserCommandDeadlineExceeded("tabs.remove");
                         }}});
    browser.broker().reportDispatch(true);
    TabCloseCall closeTab({release});
    const JsonObject arguments = connectionArguments({{"tabId", 7}});
    const auto result = browser.run("browser.tabs.close", arguments, closeTab);
    EXPECT_EQ(browser.calls(), (std::vector<std::string>{"tabs.get", "tabs.remove", "tabs.query"}));
    const JsonObject removal = browser.sent()[1];
    EXPECT_EQ(removal.at("resultContract"), Json("void"));
    EXPECT_EQ(removal.at("interruptMethods"), Json(JsonArray{"Page.javascriptDialogOpening"}));
    EXPECT_EQ(removal.at("preserveConnectionOnResponseSilence"), Json(true));
    EXPECT_EQ(removal.at("interruptTabId"), Json(7));
    EXPECT_LE(*removal.at("timeoutMs").ifInteger(), 1'000);
    const JsonObject listing = browser.sent()[2];
    EXPECT_EQ(listing.at("arguments"), Json(JsonArray{JsonObject{}}));
    EXPECT_FALSE(listing.contains("timeoutMs"));
    if (rule.failure) {
      EXPECT_EQ(tabFailureOf(result), *rule.failure);
      EXPECT_EQ(release->events, std::vector<std::string>{"forget 7"});
      continue;
    }
    ASSERT_TRUE(result.has_value()) << result.error().code();
    const JsonObject& answer = *result->ifObject();
    EXPECT_EQ(release->events, (std::vector<std::string>{"forget 7", "release 7"}));
    EXPECT_EQ(answer.at("closedTab").ifObject()->at("title"), Json("A"));
    EXPECT_EQ(answer.at("verification").ifObject()->at("removeResponseObserved"), Json(rule.answerRemoval));
    EXPECT_EQ(answer.at("uncertainty").ifArray()->size(), rule.answerRemoval ? 0U : 1U);
    const auto normalizedSource = answer.at("closedTab");
    EXPECT_EQ(*foundation::findString(answer, "operationDigest"),
              digestOf({{"method", "browser.tabs.close"}, {"argument", arguments}, {"sourceTab", normalizedSource}}));
  }
}

// A tab that cannot be read after the removal may well still be open: only the listing proves it gone.
TEST(TabCloseCall, ATabStillListedIsNotClosedWhateverAReadOfItSays) {
  const JsonObject source = tabValue(7, 2);
  std::size_t reads = 0;
  auto release = std::make_shared<RecordingRelease>();
  TabBrowser browser({{"tabs.get", [&](const JsonObject&) -> BrokerAnswer {
                         if (reads++ == 0) return Json(source);
                         return Failure::zurireviAPIError("API_ERROR", "Tabs cannot be edited right now.");
                       }},
                      {"tabs.remove", constant(Json(nullptr))},
                      {"tabs.query", constant(JsonArray{source})}});
  browser.broker().reportDispatch(true);
  TabCloseCall closeTab({release});
  EXPECT_EQ(tabFailureOf(browser.run("browser.tabs.close", connectionArguments({{"tabId", 7}}), closeTab)),
            Failure::tabCloseFailed(BrowserTabCloseFailureKind::verificationFailed, "closed-tab-still-listed", true));
  EXPECT_EQ(release->events, std::vector<std::string>{"forget 7"});
}

TEST(TabCloseCall, UnansweredRemovalOfATabStillThereIsAnUnknownOutcome) {
  const JsonObject source = tabValue(7, 2);
  const struct {
    std::string_view name;
    JsonArray listing;
    std::string reason;
  } cases[] = {
      {"still listed", JsonArray{source}, "tabs.remove-response-timeout-tab-still-present"},
      {"listing too long", tabsOf(257, 100),
       "tabs.remove-response-timeout-postcondition-unproven:" +
           Failure::resourceLimit(BrowserProgramResource::browserTabs, 256).code()},
  };
  for (const auto& rule : cases) {
    SCOPED_TRACE(rule.name);
    TabBrowser browser({{"tabs.get", constant(source)},
                        {"tabs.query", constant(rule.listing)},
                        {"tabs.remove", [](const JsonObject&) -> BrokerAnswer {
                           return Failure::browserCommandDeadlineExceeded("tabs.remove");
                         }}});
    browser.broker().reportDispatch(true);
    TabCloseCall closeTab;
    const auto failure =
        tabFailureOf(browser.run("browser.tabs.close", connectionArguments({{"tabId", 7}}), closeTab));
    ASSERT_EQ(failure.innermostFailure().kind(), Failure::Case::outcomeUnknownAfterDispatch);
    EXPECT_EQ(failure.innermostFailure().payloadAs<OperationReasonPayload>().reason, rule.reason);
  }
}

TEST(TabCloseCall, ATabTheExtensionCannotReadIsNotRemoved) {
  auto release = std::make_shared<RecordingRelease>();
  TabBrowser browser({{"tabs.get", [](const JsonObject&) -> BrokerAnswer {
                         return Failure::zurireviAPIError("API_ERROR", "No tab with id: 7.");
                       }}});
  TabCloseCall closeTab({release});
  EXPECT_EQ(tabFailureOf(browser.run("browser.tabs.close", connectionArguments({{"tabId", 7}}), closeTab))
                .innermostFailure(),
            Failure::tabCloseFailed(BrowserTabCloseFailureKind::targetTabUnavailable, "API_ERROR: No tab with id: 7.",
                                    false));
  EXPECT_EQ(browser.calls(), std::vector<std::string>{"tabs.get"});
  EXPECT_TRUE(release->events.empty());
}

}  // namespace
}  // namespace browser_provider
