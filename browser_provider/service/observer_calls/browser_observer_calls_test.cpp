#include <gtest/gtest.h>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/service/core/connected_browser_service.hpp"
#include "browser_provider/service/observer_calls/browser_dev_log_calls.hpp"
#include "browser_provider/service/observer_calls/browser_dialog_calls.hpp"
#include "browser_provider/service/observer_calls/persistent_observer_keys.hpp"
#include "browser_provider/service/observer_calls/testing/observed_tabs_broker.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using Kind = BrowserDialogFailureKind;

const BrowserPageTarget kDialogTab{"instance-1", "connection-1", 7};

Json observedTargetJSON(const BrowserPageTarget& target) { return target.jsonValue(); }
Json onDialogTab(const BrowserPageTarget& target = kDialogTab) {
  return JsonObject{{"target", observedTargetJSON(target)}};
}

Failure dialogBindingInvalid(std::string evidence, const BrowserPageTarget& target = kDialogTab) {
  return Failure::browserDialogFailed(Kind::bindingInvalid, std::move(evidence), target.jsonValue(), false);
}

// The service as the entry builds it, on the observed tabs' broker, its two observer owners kept in view.
struct ObservedService {
  explicit ObservedService(std::vector<CorvaneZurireviBrowserDiscoveryRecord> records =
                               {testing::hostRecord("instance-1", "connection-1", 1)})
      : tabs(std::move(records)) {
    BrowserServiceSubsystems subsystems;
    subsystems.ownerFactories[BrowserCallOwnerName::dialogs] = [this](const BrowserServiceResources& resources) {
      dialogs = std::make_shared<BrowserDialogCalls>(resources.cache, resources.broker);
      return dialogs;
    };
    subsystems.ownerFactories[BrowserCallOwnerName::developerLogs] = [this](const BrowserServiceResources& resources) {
      logs = std::make_shared<BrowserDevLogCalls>(resources.cache, resources.broker);
      return logs;
    };
    BrowserServiceConfiguration configuration;
    configuration.broker = tabs.clientSettings();
    configuration.signingTeamIdentifier = std::string(testing::kAnsweringBrokerTeam);
    service = std::make_unique<ConnectedBrowserService>(std::move(configuration), std::move(subsystems));
  }

  std::expected<BrowserProgramJSONValue, Failure> execute(
      std::string_view method, const Json& arguments, const BrowserProgramActionApprovalRequest* approval = nullptr) {
    return service->executeCall(method, BrowserProgramJSONValue(arguments), *invocation, approval, nullptr, nullptr);
  }
  std::expected<std::optional<BrowserProgramActionApprovalRequest>, Failure> prepare(std::string_view method,
                                                                                   const Json& arguments) {
    return service->makeApprovalRequest(method, BrowserProgramJSONValue(arguments),
                                        "5f0c1d2e-3b4a-4c5d-8e9f-0a1b2c3d4e5f", *invocation);
  }
  // Prepares and executes a response, as the routing does once the user approved it.
  std::expected<BrowserProgramJSONValue, Failure> respond(const Json& arguments) {
    auto approval = prepare("browser.dialog.respond", arguments);
    if (!approval) return std::unexpected(approval.error());
    return execute("browser.dialog.respond", arguments, approval->has_value() ? &**approval : nullptr);
  }
  // The dialog id of a getJsDialog call that finds the tab's dialog open.
  std::string dialogID(const BrowserPageTarget& target = kDialogTab) {
    auto dialog = execute("browser.page.getJsDialog", onDialogTab(target));
    const auto* id = dialog ? dialog->findString("dialogId") : nullptr;
    if (id == nullptr) ADD_FAILURE() << (dialog ? "no dialog" : dialog.error().code());
    return id != nullptr ? *id : std::string();
  }

  testing::ObservedTabsBroker tabs;
  std::shared_ptr<BrowserDialogCalls> dialogs;
  std::shared_ptr<BrowserDevLogCalls> logs;
  std::unique_ptr<ConnectedBrowserService> service;
  std::unique_ptr<BrowserProgramInvocationContext> invocation = page_state_testing::newInvocationContext();
};

Json dialogResponse(const std::string& dialogID, std::string action, std::optional<Json> promptText = std::nullopt,
              const BrowserPageTarget& target = kDialogTab) {
  JsonObject arguments{{"target", observedTargetJSON(target)}, {"dialogId", dialogID}, {"action", std::move(action)}};
  if (promptText) arguments.emplace("promptText", *promptText);
  return arguments;
}

TEST(ServiceObserverKeys, KeepTheThreePartsApart) {
  EXPECT_EQ(dialogObserverKey({"abc", "c1", 42}), "3:abc|2:c1|2:42");
  // Separators inside an identifier cannot make two targets share a key.
  EXPECT_NE(dialogObserverKey({"a|2:b", "c", 1}), dialogObserverKey({"a", "b|1:c", 1}));
  EXPECT_EQ(devLogObserverKey({"abc", "c1", 42}), std::string("abc\0c1\0" "42", 9));
}

TEST(ServiceDialogCalls, GuardObservesReadsAndRefusesSideEffectsWhileADialogIsOpen) {
  ObservedService under;
  under.tabs.openTab(kDialogTab);
  const Json click = JsonObject{{"target", observedTargetJSON(kDialogTab)}, {"x", 1}};
  // A fresh observer that sees no dialog lets a side effect through (to its owner, unbuilt here).
  EXPECT_EQ(under.execute("browser.page.click", click),
            std::unexpected(Failure::browserMethodUnavailable("browser.page.click")));
  EXPECT_EQ(under.dialogs->registry().entries().size(), 1U);
  under.tabs.openDialog(kDialogTab, "alert", "Hello");
  const auto refused = std::unexpected(dialogBindingInvalid("dialog-open-before-side-effect-dispatch"));
  EXPECT_EQ(under.execute("browser.page.click", click), refused);
  EXPECT_EQ(under.prepare("browser.page.click", click), refused);
  // Reads pass; methods in neither set are neither observed nor refused.
  EXPECT_EQ(under.execute("browser.page.inspect", onDialogTab()),
            std::unexpected(Failure::browserMethodUnavailable("browser.page.inspect")));
  const BrowserPageTarget other{"instance-1", "connection-1", 8};
  under.tabs.openTab(other);
  EXPECT_EQ(under.execute("browser.page.clickPoint", onDialogTab(other)),
            std::unexpected(Failure::browserMethodUnavailable("browser.page.clickPoint")));
  EXPECT_EQ(under.dialogs->registry().entries().size(), 1U);
  // Closing a tab is a side effect named by its "tabId".
  const Json closing = JsonObject{{"browserInstanceId", "instance-1"}, {"connectionId", "connection-1"}, {"tabId", 7}};
  EXPECT_EQ(under.execute("browser.tabs.close", closing),
            std::unexpected(dialogBindingInvalid("dialog-open-before-side-effect-dispatch")));
  EXPECT_EQ(under.execute("browser.tabs.close", JsonObject{{"browserInstanceId", "instance-1"}, {"connectionId", "c"}}),
            std::unexpected(Failure::workerProtocolViolation("tabs.close requires tabId before dialog observation")));
  EXPECT_EQ(under.execute("browser.page.click", JsonObject{{"target", JsonObject{}}}),
            std::unexpected(Failure::workerProtocolViolation("browser.page.click target arguments invalid")));
}

TEST(ServiceDialogCalls, GetJsDialogNeedsARunningObserverToReportNone) {
  ObservedService under;
  under.tabs.openTab(kDialogTab);
  EXPECT_EQ(under.execute("browser.page.getJsDialog", onDialogTab()),
            std::unexpected(Failure::browserDialogFailed(
                Kind::observationUnavailable,
                "getJsDialog-established-observation-without-proof-about-a-pre-existing-modal", kDialogTab.jsonValue(),
                false)));
  EXPECT_EQ(under.execute("browser.page.getJsDialog", onDialogTab()), BrowserProgramJSONValue(nullptr));
  EXPECT_EQ(under.execute("browser.page.getJsDialog", JsonObject{{"target", observedTargetJSON(kDialogTab)}, {"x", 1}}),
            std::unexpected(Failure::workerProtocolViolation("page.getJsDialog arguments invalid")));
}

TEST(ServiceDialogCalls, EachHandleAnswersOnceAndOnlyItsOwnOpenDialog) {
  ObservedService under;
  under.tabs.openTab(kDialogTab);
  ASSERT_FALSE(under.execute("browser.page.getJsDialog", onDialogTab()).has_value());
  under.tabs.openDialog(kDialogTab, "prompt", "Name?");
  auto dialog = under.execute("browser.page.getJsDialog", onDialogTab());
  ASSERT_TRUE(dialog.has_value()) << dialog.error().code();
  EXPECT_EQ(*dialog->findString("type"), "prompt");
  EXPECT_EQ(*dialog->findString("message"), "Name?");
  const std::string first = *dialog->findString("dialogId");
  const std::string second = under.dialogID();
  EXPECT_NE(first, second);
  EXPECT_EQ(under.dialogs->activeDialogHandles().size(), 2U);

  // A dialog id of another tool call is not this call's.
  {
    BrowserProgramInvocationContext elsewhere("6a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d",
                                              page_state_testing::pageStateToolCallContext());
    const BrowserProgramJSONValue accept(dialogResponse(first, "accept", Json("x")));
    EXPECT_EQ(under.service->makeApprovalRequest("browser.dialog.respond", accept, "s", elsewhere),
              std::unexpected(dialogBindingInvalid("dialog-handle-not-active-in-this-js-call")));
  }
  // An approval for something else does not answer the dialog, and the handle stays.
  auto approval = under.prepare("browser.dialog.respond", dialogResponse(first, "accept", Json("x")));
  ASSERT_TRUE(approval && approval->has_value());
  EXPECT_EQ(under.execute("browser.dialog.respond", dialogResponse(first, "accept", Json("y")), &**approval),
            std::unexpected(Failure::workerProtocolViolation("browser.dialog.respond approval binding invalid")));
  EXPECT_EQ(under.execute("browser.dialog.respond", dialogResponse(first, "accept", Json("x"))),
            std::unexpected(Failure::workerProtocolViolation("browser.dialog.respond approval binding invalid")));
  EXPECT_EQ(under.dialogs->activeDialogHandles().size(), 2U);

  auto answered = under.execute("browser.dialog.respond", dialogResponse(first, "accept", Json("x")), &**approval);
  ASSERT_TRUE(answered.has_value()) << answered.error().code();
  EXPECT_EQ(*answered->findString("operation"), "dialogRespond");
  EXPECT_EQ(under.dialogs->activeDialogHandles().size(), 1U);
  // The other handle named the same dialog, which is closed now.
  EXPECT_FALSE(under.respond(dialogResponse(second, "dismiss")).has_value());
  // The next read of the tab prunes it; its id is then unknown.
  EXPECT_EQ(under.execute("browser.page.getJsDialog", onDialogTab()), BrowserProgramJSONValue(nullptr));
  EXPECT_TRUE(under.dialogs->activeDialogHandles().empty());
  EXPECT_EQ(under.respond(dialogResponse(second, "dismiss")),
            std::unexpected(dialogBindingInvalid("dialog-handle-not-active-in-this-js-call")));
}

TEST(ServiceDialogCalls, ResponsesAreDecodedAndCheckedAgainstTheDialogKind) {
  const auto violation = [](std::string text) { return std::unexpected(Failure::workerProtocolViolation(text)); };
  struct Case {
    std::string type;
    std::string action;
    std::optional<Json> promptText;
    std::optional<std::string> refusal;
  };
  const std::vector<Case> cases{
      {"alert", "accept", std::nullopt, "alert and beforeunload dialogs only allow dismiss"},
      {"alert", "dismiss", Json("x"), "alert and beforeunload dialogs only allow dismiss"},
      {"confirm", "accept", Json(""), "confirm dialogs do not accept prompt text"},
      {"prompt", "accept", std::nullopt, "prompt accept requires one string"},
      {"prompt", "dismiss", Json(""), "prompt dismiss accepts no text"},
      {"prompt", "accept", Json(""), std::nullopt},
      {"prompt", "accept", Json(std::string(16'384, 'p')), std::nullopt},
      {"confirm", "dismiss", std::nullopt, std::nullopt},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.type + " " + each.action);
    ObservedService under;
    under.tabs.openTab(kDialogTab);
    (void)under.execute("browser.page.getJsDialog", onDialogTab());
    under.tabs.openDialog(kDialogTab, each.type, "?");
    const std::string id = under.dialogID();
    auto answered = under.respond(dialogResponse(id, each.action, each.promptText));
    if (each.refusal) {
      EXPECT_EQ(answered, violation(*each.refusal));
    } else {
      EXPECT_TRUE(answered.has_value()) << answered.error().code();
    }
  }
  ObservedService under;
  const std::string id = "0b7c5d2e-3f4a-4b5c-9d8e-7f6a5b4c3d2e";
  const std::string invalid = "browser.dialog.respond arguments invalid";
  const std::string oversized = "browser.dialog.respond promptText invalid or oversized";
  EXPECT_EQ(under.prepare("browser.dialog.respond", dialogResponse("0B7C5D2E-3F4A-4B5C-9D8E-7F6A5B4C3D2E", "accept")),
            violation(invalid));
  EXPECT_EQ(under.prepare("browser.dialog.respond", dialogResponse(id, "ok")), violation(invalid));
  const Json noAction = JsonObject{{"target", observedTargetJSON(kDialogTab)}, {"dialogId", id}};
  EXPECT_EQ(under.prepare("browser.dialog.respond", noAction),
            violation(invalid));
  EXPECT_EQ(under.prepare("browser.dialog.respond", dialogResponse(id, "accept", Json(nullptr))), violation(oversized));
  EXPECT_EQ(under.prepare("browser.dialog.respond", dialogResponse(id, "accept", Json(std::string(16'385, 'p')))),
            violation(oversized));
  EXPECT_EQ(under.prepare("browser.dialog.respond", dialogResponse(id, "accept", Json("x"))),
            std::unexpected(dialogBindingInvalid("dialog-handle-not-active-in-this-js-call")));
}

TEST(ServiceDialogCalls, AGoneOrReplacedTabTakesItsObserverAndHandles) {
  ObservedService under;
  under.tabs.openTab(kDialogTab);
  (void)under.execute("browser.page.getJsDialog", onDialogTab());
  under.tabs.openDialog(kDialogTab, "alert", "!");
  const std::string id = under.dialogID();
  under.tabs.replaceTab(kDialogTab, Json(JsonObject{{"id", 9}}));
  EXPECT_EQ(under.respond(dialogResponse(id, "dismiss")),
            std::unexpected(dialogBindingInvalid("target-tab-closed-or-replaced")));
  EXPECT_TRUE(under.dialogs->registry().entries().empty());
  EXPECT_TRUE(under.dialogs->activeDialogHandles().empty());
  // A tab check that fails otherwise than with a gone tab becomes a dialog failure.
  under.tabs.openTab(kDialogTab);
  // The observer's start checks the tab once; the dialog call's own check fails.
  under.tabs.failTabCheck(kDialogTab, Failure::browserCommandDeadlineExceeded("tabs.get"), 1);
  const auto failed = under.execute("browser.page.getJsDialog", onDialogTab());
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().innermostFailure(),
            dialogBindingInvalid("target-tab-revalidation-failed:browserProgram.browserCommandDeadlineExceeded"));
}

TEST(ServiceObserverRegistry, TheLimitMakesRoomOnlyForGoneTabs) {
  ObservedService under;
  for (std::int64_t tab = 1; tab <= 65; ++tab) under.tabs.openTab({"instance-1", "connection-1", tab});
  const auto inspect = [&](std::int64_t tab) {
    return under.execute("browser.page.inspect", onDialogTab({"instance-1", "connection-1", tab}));
  };
  for (std::int64_t tab = 1; tab <= 64; ++tab) {
    ASSERT_EQ(inspect(tab), std::unexpected(Failure::browserMethodUnavailable("browser.page.inspect")));
  }
  EXPECT_EQ(under.dialogs->registry().entries().size(), 64U);
  // One pass over the registry asks the status of their one connection once.
  const std::size_t statusAsked = under.tabs.count("connection.status");
  (void)inspect(1);
  EXPECT_EQ(under.tabs.count("connection.status"), statusAsked + 1);
  EXPECT_EQ(inspect(65), std::unexpected(dialogBindingInvalid("persistent-dialog-observer-limit-exceeded",
                                                        {"instance-1", "connection-1", 65})));
  under.tabs.closeTab({"instance-1", "connection-1", 30});
  EXPECT_EQ(inspect(65), std::unexpected(Failure::browserMethodUnavailable("browser.page.inspect")));
  EXPECT_EQ(under.dialogs->registry().entries().size(), 64U);
  EXPECT_EQ(under.dialogs->registry().find(dialogObserverKey({"instance-1", "connection-1", 30})), nullptr);
  EXPECT_EQ(under.tabs.count("debugger.lease.discardGoneTab"), 1U);
}

TEST(ServiceDialogCalls, HandlesStopAtSixtyFourAndTabChecksKeepCancellation) {
  ObservedService under;
  under.tabs.openTab(kDialogTab);
  (void)under.execute("browser.page.getJsDialog", onDialogTab());
  under.tabs.openDialog(kDialogTab, "confirm", "Sure?");
  for (int handle = 0; handle < 64; ++handle) ASSERT_FALSE(under.dialogID().empty());
  EXPECT_EQ(under.execute("browser.page.getJsDialog", onDialogTab()),
            std::unexpected(dialogBindingInvalid("active-dialog-handle-limit-exceeded")));
  // A cancelled tab check reaches the program as the cancellation.
  under.tabs.failTabCheck(kDialogTab, Failure::programCancelled());
  const auto cancelled = under.execute("browser.page.getJsDialog", onDialogTab());
  ASSERT_FALSE(cancelled.has_value());
  EXPECT_EQ(cancelled.error().innermostFailure(), Failure::programCancelled());
  EXPECT_EQ(under.dialogs->activeDialogHandles().size(), 64U);
}

TEST(ServiceObserverRegistry, AnAPIErrorAtTheLimitCountsAsAGoneTab) {
  ObservedService under;
  for (std::int64_t tab = 1; tab <= 65; ++tab) under.tabs.openTab({"instance-1", "connection-1", tab});
  for (std::int64_t tab = 1; tab <= 64; ++tab) {
    (void)under.execute("browser.page.inspect", onDialogTab({"instance-1", "connection-1", tab}));
  }
  under.tabs.failTabCheck({"instance-1", "connection-1", 40}, Failure::zurireviAPIError("API_ERROR", "No tab"));
  EXPECT_EQ(under.execute("browser.page.inspect", onDialogTab({"instance-1", "connection-1", 65})),
            std::unexpected(Failure::browserMethodUnavailable("browser.page.inspect")));
  EXPECT_EQ(under.dialogs->registry().find(dialogObserverKey({"instance-1", "connection-1", 40})), nullptr);
  // A check that cannot decide ends the revalidation with the dialog failure naming its code.
  under.tabs.openTab({"instance-1", "connection-1", 66});
  under.tabs.failTabCheck({"instance-1", "connection-1", 1}, Failure::browserCommandDeadlineExceeded("tabs.get"));
  const auto inconclusive = under.execute("browser.page.inspect", onDialogTab({"instance-1", "connection-1", 66}));
  ASSERT_FALSE(inconclusive.has_value());
  EXPECT_EQ(inconclusive.error().innermostFailure(),
            dialogBindingInvalid("observer-tab-liveness-revalidation-inconclusive:"
                                 "browserProgram.browserCommandDeadlineExceeded",
                                 {"instance-1", "connection-1", 1}));
}

TEST(ServiceObserverRegistry, ObserversOfAConnectionNoLongerLiveAreSweptWithTheirHandles) {
  ObservedService under({testing::hostRecord("instance-1", "connection-1", 1),
                         testing::hostRecord("instance-1", "connection-2", 2)});
  const BrowserPageTarget second{"instance-1", "connection-2", 3};
  under.tabs.openTab(kDialogTab);
  under.tabs.openTab(second);
  (void)under.execute("browser.page.getJsDialog", onDialogTab());
  under.tabs.openDialog(kDialogTab, "alert", "!");
  (void)under.dialogID();
  under.tabs.setLive("connection-1", false);
  (void)under.execute("browser.page.inspect", onDialogTab(second));
  EXPECT_EQ(under.dialogs->registry().entries().size(), 1U);
  EXPECT_TRUE(under.dialogs->activeDialogHandles().empty());
}

TEST(ServicePageLogs, ArgumentsAreCheckedBeforeTheBrowserIsAsked) {
  ObservedService under;
  const auto logs = [&](JsonObject extra) {
    extra.emplace("target", observedTargetJSON(kDialogTab));
    return under.execute("browser.page.logs", extra);
  };
  const auto violation = [](std::string text) { return std::unexpected(Failure::workerProtocolViolation(text)); };
  EXPECT_EQ(under.execute("browser.page.logs", JsonObject{}), violation("browser.page.logs arguments invalid"));
  EXPECT_EQ(logs({{"since", 1}}), violation("browser.page.logs arguments invalid"));
  EXPECT_EQ(under.execute("browser.page.logs", JsonObject{{"target", 1}}),
            violation("page.logs target arguments invalid"));
  EXPECT_EQ(logs({{"filter", nullptr}}), violation("browser.page.logs filter invalid"));
  EXPECT_EQ(logs({{"filter", std::string(16'385, 'f')}}), violation("browser.page.logs filter invalid"));
  EXPECT_EQ(logs({{"levels", JsonArray{}}}), violation("browser.page.logs levels invalid"));
  EXPECT_EQ(logs({{"levels", JsonArray{"warning"}}}), violation("browser.page.logs level invalid"));
  for (const Json& limit : {Json(0), Json(501), Json("5"), Json(2.5), Json(nullptr), Json(-1)}) {
    EXPECT_EQ(logs({{"limit", limit}}), violation("browser.page.logs limit invalid"));
  }
  EXPECT_EQ(under.tabs.count("tabs.get"), 0U);
}

TEST(ServicePageLogs, ReadsTheFilteredTailOfWhatTheTabLoggedSince) {
  ObservedService under;
  under.tabs.openTab(kDialogTab);
  const Json longestFilter =
      JsonObject{{"target", observedTargetJSON(kDialogTab)}, {"filter", std::string(16'384, 'f')}};
  auto first = under.execute("browser.page.logs", longestFilter);
  ASSERT_TRUE(first.has_value()) << first.error().code();
  EXPECT_EQ(*first->find("logs"), Json(JsonArray{}));
  EXPECT_EQ(*first->find("retainedLogLimit"), Json(500));
  for (int line = 0; line < 520; ++line) {
    under.tabs.log(kDialogTab, line % 2 == 0 ? "log" : "warn", "line " + std::to_string(line));
  }
  auto defaults = under.execute("browser.page.logs", onDialogTab());
  ASSERT_TRUE(defaults.has_value());
  const auto& lines = *defaults->find("logs")->ifArray();
  ASSERT_EQ(lines.size(), 100U);
  EXPECT_EQ(*lines.back().findString("message"), "line 519");
  EXPECT_EQ(lines.back().find("url"), nullptr);
  auto all = under.execute("browser.page.logs", JsonObject{{"target", observedTargetJSON(kDialogTab)}, {"limit", 500}});
  EXPECT_EQ(*all->find("logs")->ifArray()->front().findString("message"), "line 20");
  // Filter and levels together, then the limit.
  auto chosen = under.execute("browser.page.logs", JsonObject{{"target", observedTargetJSON(kDialogTab)},
                                                               {"filter", "line 5"},
                                                               {"levels", JsonArray{"warn", "warn"}},
                                                               {"limit", 3}});
  ASSERT_TRUE(chosen.has_value());
  JsonArray messages;
  for (const auto& each : *chosen->find("logs")->ifArray()) messages.push_back(*each.findString("message"));
  EXPECT_EQ(Json(messages), Json(JsonArray{"line 515", "line 517", "line 519"}));
  EXPECT_EQ(*chosen->find("availableNextSteps"),
            Json(JsonArray{"browser.page.logs", "browser.page.inspect", "browser.tabs.list"}));
  // A replaced tab's observer goes with its lease.
  under.tabs.replaceTab(kDialogTab, Json(JsonObject{{"id", 8}}));
  EXPECT_EQ(under.execute("browser.page.logs", onDialogTab()),
            std::unexpected(Failure::zurireviResponseInvalid("tabs.get", "dev-log-target-tab-not-live")));
  EXPECT_TRUE(under.logs->registry().entries().empty());
  EXPECT_EQ(under.tabs.count("debugger.lease.discardGoneTab"), 1U);
}

TEST(ServicePageLogs, TheRegistryLimitIsRevalidatedLikeTheDialogs) {
  ObservedService under;
  for (std::int64_t tab = 1; tab <= 65; ++tab) under.tabs.openTab({"instance-1", "connection-1", tab});
  const auto logs = [&](std::int64_t tab) {
    return under.execute("browser.page.logs", onDialogTab({"instance-1", "connection-1", tab}));
  };
  for (std::int64_t tab = 1; tab <= 64; ++tab) ASSERT_TRUE(logs(tab).has_value());
  EXPECT_EQ(logs(65), std::unexpected(Failure::workerProtocolViolation("persistent dev-log observer limit exceeded")));
  // A tab the user closed (not through the provider) is found gone at the limit.
  under.tabs.closeTab({"instance-1", "connection-1", 12});
  EXPECT_TRUE(logs(65).has_value());
  EXPECT_EQ(under.logs->registry().entries().size(), 64U);
}

TEST(ServiceObserverRegistry, TeardownStopsEveryObserver) {
  ObservedService under;
  under.tabs.openTab(kDialogTab);
  (void)under.execute("browser.page.inspect", onDialogTab());
  ASSERT_TRUE(under.execute("browser.page.logs", onDialogTab()).has_value());
  under.service->tearDown();
  EXPECT_EQ(under.tabs.count("debugger.lease.release"), 2U);
  EXPECT_EQ(under.tabs.count("debugger.unsubscribe"), 2U);
  EXPECT_TRUE(under.dialogs->registry().entries().empty());
  EXPECT_TRUE(under.logs->registry().entries().empty());
}

}  // namespace
}  // namespace browser_provider
