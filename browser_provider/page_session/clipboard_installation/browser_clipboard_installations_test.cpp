#include "browser_provider/page_session/clipboard_installation/browser_clipboard_installations.hpp"

#include <gtest/gtest.h>

#include "browser_provider/page_session/clipboard/browser_virtual_clipboard.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
constexpr std::int64_t kBindingTab = 3;

constexpr std::int64_t kBindingContext = 9;

BrowserClipboardNativeInstallation clipboardBinding(BrowserVirtualClipboard& clipboard, std::string name = "bridge",
                                                    std::string session = "session-a", std::int64_t tab = kBindingTab,
                                                    std::int64_t context = kBindingContext) {
  return {std::move(session), std::move(name), tab, context,
          [&clipboard]() -> std::expected<BrowserProgramJSONValue, Failure> { return clipboard.read(); },
          [&clipboard](const foundation::Json& items) { return clipboard.write(items); }};
}

foundation::JsonObject bindingCall(std::string_view source, std::string_view parameters,
                                   std::string_view subscription = "\"bindings\"") {
  return *testJSON(std::string(R"({"kind":"api:event","namespace":"debugger","event":"onEvent","subscriptionId":)") +
                   std::string(subscription) + ",\"args\":[" + std::string(source) + ",\"Runtime.bindingCalled\"," +
                   std::string(parameters) + "]}")
              .ifObject();
}

bool coversBindingTab(std::string_view subscription, std::int64_t tab) {
  return subscription == "bindings" && tab == kBindingTab;
}

std::string answerText(const BrowserClipboardNativeInstallation& installation, std::string_view payload) {
  const auto answer = clipboardAnswer(installation, payload);
  return answer ? encodedData(foundation::Json(*answer)).value_or("?") : "no answer";
}

TEST(ClipboardInstallationTable, InstallRefusesBadIdentitiesDuplicatesAndAFullTable) {
  BrowserVirtualClipboard clipboard;
  BrowserClipboardInstallations table;
  const auto refused = std::unexpected(Failure::workerProtocolViolation("clipboard installation identity invalid or duplicate"));
  EXPECT_TRUE(table.install(clipboardBinding(clipboard)));
  EXPECT_EQ(table.install(clipboardBinding(clipboard)), refused);
  EXPECT_EQ(table.install(clipboardBinding(clipboard, "")), refused);
  EXPECT_EQ(table.install(clipboardBinding(clipboard, "b", "")), refused);
  EXPECT_EQ(table.install(clipboardBinding(clipboard, "b", "s", 0)), refused);
  EXPECT_EQ(table.install(clipboardBinding(clipboard, "b", "s", kBindingTab, 0)), refused);
  for (std::size_t i = 1; i < BrowserClipboardInstallations::kMaximumInstallations; ++i) {
    EXPECT_TRUE(table.install(clipboardBinding(clipboard, "binding-" + std::to_string(i))));
  }
  EXPECT_EQ(table.install(clipboardBinding(clipboard, "one-more")), refused);
  EXPECT_EQ(table.size(), BrowserClipboardInstallations::kMaximumInstallations);
}

TEST(ClipboardInstallationTable, UninstallWaitsForPendingAnswersAndAnEndedClientDoesNot) {
  BrowserVirtualClipboard clipboard;
  BrowserClipboardInstallations table;
  BrowserClipboardResponseLedger ledger;
  ASSERT_TRUE(table.install(clipboardBinding(clipboard)));
  const auto now = std::chrono::steady_clock::now();
  ASSERT_TRUE(ledger.record("5", {"session-a", "bridge", kBindingTab, 11}, now + std::chrono::seconds(5), now));
  EXPECT_TRUE(table.uninstall("session-b", "bridge", kBindingTab, ledger));  // another client's: untouched
  EXPECT_EQ(table.uninstall("session-a", "bridge", kBindingTab, ledger),
            std::unexpected(Failure::zurireviResponseInvalid("clipboard.unregister",
                                                             "pending-dispatched-response-outcome-unknown")));
  EXPECT_NE(table.find("bridge"), nullptr);
  ASSERT_TRUE(ledger.acknowledge("5", {"session-a", "bridge", kBindingTab, 11}));
  EXPECT_TRUE(table.uninstall("session-a", "bridge", kBindingTab, ledger));
  EXPECT_EQ(table.find("bridge"), nullptr);

  ASSERT_TRUE(table.install(clipboardBinding(clipboard)));
  ASSERT_TRUE(ledger.record("6", {"session-a", "bridge", kBindingTab, 12}, now + std::chrono::seconds(5), now));
  EXPECT_EQ(table.removeOfEndedClient("session-a", "bridge", kBindingTab, ledger).size(), 1u);
  EXPECT_EQ(table.find("bridge"), nullptr);
  EXPECT_EQ(ledger.pendingCount(), 1u);
}

TEST(ClipboardInstallationCalls, OnlyACallOfAnInstalledBindingIsRecognised) {
  BrowserVirtualClipboard clipboard;
  BrowserClipboardInstallations table;
  ASSERT_TRUE(table.install(clipboardBinding(clipboard)));
  EXPECT_NE(table.calledInstallation(bindingCall(R"({"tabId":3})", R"({"name":"bridge","payload":"{}"})")), nullptr);
  const std::string_view others[] = {R"({"name":"other","payload":"{}"})", R"({"payload":"{}"})", R"({"name":7})"};
  for (const auto parameters : others) {
    EXPECT_EQ(table.calledInstallation(bindingCall(R"({"tabId":3})", parameters)), nullptr) << parameters;
  }
  auto downloads = bindingCall(R"({"tabId":3})", R"({"name":"bridge"})");
  downloads["namespace"] = "downloads";
  EXPECT_EQ(table.calledInstallation(downloads), nullptr);
}

TEST(ClipboardInstallationCalls, ACallFromAnywhereButTheTabsOwnContextIsRefused) {
  BrowserVirtualClipboard clipboard;
  const auto binding = clipboardBinding(clipboard);
  const auto accepted = checkClipboardBindingCall(
      bindingCall(R"({"tabId":3})", R"({"name":"bridge","executionContextId":9,"payload":"{}"})"), binding, coversBindingTab);
  ASSERT_TRUE(accepted.has_value());
  EXPECT_EQ(accepted->contextID, 9);
  EXPECT_EQ(accepted->payload, "{}");
  EXPECT_TRUE(isAnsweredContext(*accepted));
  // A well-formed call from another frame or world of the tab passes the origin check, but is not answered.
  const auto elsewhere = checkClipboardBindingCall(
      bindingCall(R"({"tabId":3})", R"({"name":"bridge","executionContextId":10,"payload":"{}"})"), binding,
      coversBindingTab);
  ASSERT_TRUE(elsewhere.has_value());
  EXPECT_FALSE(isAnsweredContext(*elsewhere));
  const std::pair<std::string_view, std::string_view> refused[] = {
      {R"({"tabId":3,"sessionId":"S1"})", R"({"name":"bridge","executionContextId":9,"payload":"{}"})"},
      {R"({"tabId":3,"targetId":"T1"})", R"({"name":"bridge","executionContextId":9,"payload":"{}"})"},
      {R"({"tabId":4})", R"({"name":"bridge","executionContextId":9,"payload":"{}"})"},
      {R"({"tabId":"3"})", R"({"name":"bridge","executionContextId":9,"payload":"{}"})"},
      {R"({"tabId":3})", R"({"name":"bridge","executionContextId":0,"payload":"{}"})"},
      {R"({"tabId":3})", R"({"name":"bridge","executionContextId":1.5,"payload":"{}"})"},
      {R"({"tabId":3})", R"({"name":"bridge","executionContextId":9,"payload":{}})"},
  };
  const auto failure = std::unexpected(
      Failure::zurireviResponseInvalid("clipboard.bindingCalled", "unregistered-or-invalid-binding-context"));
  for (const auto& [source, parameters] : refused) {
    EXPECT_EQ(checkClipboardBindingCall(bindingCall(source, parameters), binding, coversBindingTab), failure)
        << source << parameters;
  }
  EXPECT_EQ(checkClipboardBindingCall(bindingCall(R"({"tabId":3})", R"({"name":"bridge","executionContextId":9,"payload":"{}"})",
                                                  "\"console\""),
                                      binding, coversBindingTab),
            failure);
}

TEST(ClipboardInstallationCalls, PagePayloadsGetTheirAnswers) {
  BrowserVirtualClipboard clipboard;
  const auto binding = clipboardBinding(clipboard);
  const std::string items = R"([{"entries":[{"mime_type":"text/plain","text":"hi"}]}])";
  const auto written = answerText(binding, R"({"id":1,"operation":"write","items":)" + items + "}");
  struct Case {
    std::string payload;
    std::string answer;
  } const cases[] = {
      {"{}", "no answer"},
      {"not json", "no answer"},
      {R"({"id":9007199254740992,"operation":"read"})", "no answer"},
      {R"({"id":"1","operation":"read"})", "no answer"},
      {"[1]", "no answer"},
      {R"({"id":-5,"operation":"frobnicate"})",
       R"j({"error":"workerProtocolViolation(\"Unsupported clipboard operation\")","id":-5,"ok":false})j"},
      {R"({"id":2})", R"j({"error":"workerProtocolViolation(\"Unsupported clipboard operation\")","id":2,"ok":false})j"},
      {R"({"id":3,"operation":"write","items":{}})",
       R"j({"error":"workerProtocolViolation(\"Clipboard write requires items\")","id":3,"ok":false})j"},
      {R"({"id":9007199254740991,"operation":"read"})",
       R"({"id":9007199254740991,"items":)" + items + R"(,"ok":true})"},
  };
  EXPECT_EQ(written, R"({"id":1,"ok":true})");
  for (const auto& test : cases) EXPECT_EQ(answerText(binding, test.payload), test.answer) << test.payload;
  const auto invalid = clipboardAnswer(binding, R"({"id":4,"operation":"write","items":[{"type":7}]})");
  ASSERT_TRUE(invalid.has_value());
  EXPECT_EQ(invalid->at("ok"), foundation::Json(false));
  EXPECT_NE(invalid->at("error").ifString()->find("workerProtocolViolation(\""), std::string::npos);
  EXPECT_EQ(answerText(binding, R"({"id":5,"operation":"read"})"), R"({"id":5,"items":)" + items + R"(,"ok":true})");
}

TEST(ClipboardInstallationCalls, AnEmptyClipboardReadsAsAnEmptyArray) {
  BrowserVirtualClipboard clipboard;
  EXPECT_EQ(answerText(clipboardBinding(clipboard), R"({"id":1,"operation":"read"})"), R"({"id":1,"items":[],"ok":true})");
}

TEST(ClipboardInstallationDelivery, TheAnswerTravelsAsAStringLiteralAndOnlyUndefinedConfirmsIt) {
  const foundation::JsonObject answer{{"id", 1}, {"ok", true}, {"items", foundation::JsonArray{"a/\"b"}}};
  const auto expression = clipboardDeliveryExpression(answer);
  EXPECT_EQ(expression, R"(globalThis.__dursaBarClipboardBridge?.respond("{\"id\":1,\"items\":[\"a/\\\"b\"],\"ok\":true}"))");
  EXPECT_EQ(foundation::Json(clipboardDeliveryArguments(3, 9, expression)),
            testJSON(R"([{"tabId":3},"Runtime.evaluate",{"contextId":9,"expression":)" +
                     encodedData(foundation::Json(expression)).value() + R"(,"returnByValue":true}])"));
  const std::pair<std::string_view, bool> results[] = {
      {R"({"result":{"type":"undefined"}})", true},
      {R"({"result":{"type":"string","value":"x"}})", false},
      {R"({"result":{"type":"undefined"},"exceptionDetails":{}})", false},
      {R"({"result":"undefined"})", false},
      {R"(null)", false},
  };
  for (const auto& [result, delivered] : results) EXPECT_EQ(isDeliveredClipboardAnswer(testJSON(result)), delivered) << result;
}

}  // namespace
}  // namespace browser_provider
