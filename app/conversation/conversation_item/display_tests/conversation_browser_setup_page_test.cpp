// The browser server's setup request in our page: a real WebKitGTK web view under a virtual display, over
// the real bus, whose runtime is the stand-in sending the request in the middle of a turn. The card inspects
// the request as it arrives, offers what the installation calls for, and its buttons answer the runtime
// through "browserConnectionSetupResolve". The setup coordinator is a recorder in this process.
#include <gtest/gtest.h>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/browser_integration/page_setup/conversation_browser_connection_setup_runner.hpp"
#include "app/conversation/conversation_item/conversation_browser_connection_setup_command.hpp"
#include "app/conversation/conversation_item/testing/new_conversation_page_fixture.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

using testing::quotedJson;

// The coordinator as the page's runner sees it: a fixed installation, every setup recorded and succeeding.
class RecordingSetupCoordinator final : public ConversationBrowserConnectionSetupPerforming {
 public:
  explicit RecordingSetupCoordinator(std::string status) : status_(std::move(status)) {}
  std::vector<ConversationBrowserConnectionSetupAction> actions;
  // Given: what the first setup fails with.
  std::optional<ConversationBrowserConnectionSetupFailure> firstFailure;

  boost::asio::awaitable<std::expected<BrowserChromeInstallationEvidence, ConversationBrowserConnectionSetupFailure>>
  installationEvidence(AgentRuntimeBrowserConnectionSetupTarget, AgentSubmissionSourceSnapshot) override {
    co_return BrowserChromeInstallationEvidence{status_, "Sam", "1.0.4", "minimumVersion1.0.5", std::nullopt};
  }

  boost::asio::awaitable<std::expected<void, ConversationBrowserConnectionSetupFailure>> perform(
      ConversationBrowserConnectionSetupAction action, AgentRuntimeBrowserConnectionSetupElicitation,
      AgentSubmissionSourceSnapshot, foundation::ContinuousClock::time_point,
      ConversationBrowserSetupLivenessCheck liveness) override {
    actions.push_back(action);
    if (actions.size() == 1 && firstFailure) {
      // Long enough for the page to draw the card while it works.
      boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, 300ms);
      co_await timer.async_wait(boost::asio::use_awaitable);
      co_return std::unexpected(*firstFailure);
    }
    auto check = liveness();
    if (auto failure = co_await std::move(check)) co_return std::unexpected(*failure);
    co_return std::expected<void, ConversationBrowserConnectionSetupFailure>{};
  }

 private:
  std::string status_;
};

// The target of a request for a chromium window the companion stands beside.
constexpr std::string_view kChromiumWindowTarget =
    R"("target_scope": "source_chrome", "source_bundle_identifier": "com.google.chrome.for.testing",
       "source_native_window_id": 7)";

// The browser server's setup request of "thread-1" and "turn-1", as it writes it: its message is written for
// the agent, not in the person's language. One that asks nobody is the automatic preparation.
std::string setupRequestParams(std::string_view target = R"("target_scope": "general")", bool asksPerson = true) {
  const std::string message = asksPerson ? "需要在目标 Chrome 个人资料中完成 Corvane Zurirevi 安装、更新或启用。"
                                         : "自动准备 Chrome 连接；未完成时将诊断证据返回 Agent。";
  return R"({"serverName": "corvane_talvo_browser", "mode": "form", "message": ")" + message + R"(",
      "requestedSchema": {"type": "object", "properties": {"preparationCompleted": {"type": "boolean"}},
                          "required": ["preparationCompleted"]},
      "threadId": "thread-1", "turnId": "turn-1",
      "_meta": {"corvane_talvo_interaction_kind": "browser_setup", "schema_version": 2, "user_interaction": )" +
         (asksPerson ? "true" : "false") + R"(,
                "setup_id": "0f8fad5b-d9cb-469f-a165-70867728950e", "operation_digest": ")" +
         std::string(64, 'a') + R"(", "connection_inventory_digest": ")" + std::string(64, 'b') + R"(", )" +
         std::string(target) + R"(,
                "extension_installation": {"status": "missing", "profile": "", "version": "", "reason": ""}}})";
}

// Its approval of filling a field on the fixture shop's page.
std::string actionRequestParams() {
  return R"({"serverName": "corvane_talvo_browser", "mode": "form", "threadId": "thread-1", "turnId": "turn-1",
      "message": "Corvane Talvo will replace the value of the page field below. It may bring the selected Chrome tab to the front and focus the field. This does not submit the page.\n\nCurrent URL: http://127.0.0.1/shop\nElement role (untrusted page content): textbox\nElement name (untrusted page content): Name\nControl kind: input\nInput type: text\nValue: Sam\nValue UTF-16 length: 3",
      "requestedSchema": {"type": "object", "properties": {"confirmation": {"type": "boolean",
                          "title": "Allow field value replacement?", "default": false}}, "required": ["confirmation"]},
      "_meta": {"corvane_talvo_interaction_kind": "browser_action", "schema_version": 1, "operation": "browser.locator.fill",
                "presentation": {"current_url": "http://127.0.0.1/shop", "element_role": "textbox", "element_name": "Name",
                                 "control_kind": "input", "input_type": "text", "sensitive": false,
                                 "input_mode": "replace", "value_preview": "Sam", "value_preview_truncated": false,
                                 "value_utf16_length": 3}}})";
}

// The stand-in's conversations: a turn asking for the browser gets a slow reply, so that it is still the
// active turn while its requests are answered.
std::string slowBrowserReplies() {
  std::string words;
  for (int index = 0; index < 200; ++index) words += R"("word ",)";
  words += R"("end.")";
  return R"({"reply": ["Hello."], "replies": [{"words": ["browser"], "pace": 300, "text": [)" + words + "]}]}";
}

// The browser server's request `id` with `params`, as a step of the stand-in's rules.
std::string elicitationStep(const std::string& id, const std::string& params) {
  return R"({"op": "request", "id": ")" + id + R"(", "method": "mcpServer/elicitation/request", "params": )" +
         params + "}";
}

// During the first turn the stand-in sends the browser server's request `id` with `params`, and resolves it
// once answered.
std::string browserRequestScenario(const std::string& id, const std::string& params) {
  return R"({"conversations": )" + slowBrowserReplies() + R"(,
    "rules": [{"on": "request", "method": "turn/start", "times": 1, "do": [)" +
         elicitationStep(id, params) + R"(]},
    {"on": "reply", "id": ")" +
         id + R"(", "times": 1, "do": [
      {"op": "notify", "method": "serverRequest/resolved", "params": {"threadId": "thread-1", "requestId": ")" +
         id + R"("}}]}]})";
}

// As the browser server goes on within one browser program, whose forms stay open until the program ends:
// the automatic preparation first; once it is answered, as no connection came, the person's setup; once
// that is answered, the approval of an action on the tab it now reaches.
std::string setupAgainScenario() {
  return R"({"conversations": )" + slowBrowserReplies() + R"(,
    "rules": [{"on": "request", "method": "turn/start", "times": 1, "do": [)" +
         elicitationStep("setup-1", setupRequestParams(kChromiumWindowTarget, false)) + R"(]},
      {"on": "reply", "id": "setup-1", "times": 1, "do": [)" +
         elicitationStep("setup-2", setupRequestParams(kChromiumWindowTarget)) + R"(]},
      {"on": "reply", "id": "setup-2", "times": 1, "do": [)" +
         elicitationStep("action-1", actionRequestParams()) + R"(]}]})";
}

class ConversationBrowserSetupPageTest : public testing::NewConversationPageFixture {
 protected:
  void showWith(const std::string& status,
                const std::string& scenario = browserRequestScenario("setup-1", setupRequestParams())) {
    coordinator_ = std::make_shared<RecordingSetupCoordinator>(status);
    coordinator_->firstFailure = failFirstSetupWith_;
    compose(scenario);
    start();
    showNewConversation(folder_.path());
    type("Use the browser to check the shop");
  }

  void assembled() override {
    runner_ = std::make_shared<ConversationBrowserConnectionSetupRunner>(coordinator_, clock_);
    installBrowserConnectionSetupCommand(*assembly_, runner_);
  }

  std::string shown(const std::string& selector) {
    return call("return [...document.querySelectorAll(" + quotedJson(selector) +
                ")].map((e) => e.textContent.trim()).join('|');")
        .text.value_or("");
  }

  std::string waitForShown(const std::string& selector, const std::function<bool(const std::string&)>& holds) {
    return waitFor(
        "[...document.querySelectorAll(" + quotedJson(selector) + ")].map((e) => e.textContent.trim()).join('|')",
        holds);
  }

  void click(const std::string& selector) {
    ASSERT_EQ(waitFor("(() => { const e = document.querySelector(" + quotedJson(selector) +
                          "); return e && !e.disabled ? 'ready' : ''; })()",
                      [](const std::string& value) { return value == "ready"; }),
              "ready")
        << selector;
    call("document.querySelector(" + quotedJson(selector) + ").click(); return true;");
  }

  // Waits, with the page's main loop running, until the stand-in recorded a line holding `text`.
  bool runtimeReceived(std::string_view text) {
    for (int attempt = 0; attempt < 200; ++attempt) {
      if (standInReceivedCount(text) > 0) return true;
      testing::runMainLoopFor(50ms);
    }
    return false;
  }

  // With CT_SCREENSHOT_DIR set, the page as drawn into <dir>/<name>.png (to look at).
  void savePicture(const std::string& name) {
    const char* folder = std::getenv("CT_SCREENSHOT_DIR");
    if (folder == nullptr) return;
    GdkTexture* picture = nullptr;
    webkit_web_view_get_snapshot(
        view_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          *static_cast<GdkTexture**>(data) = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        },
        &picture);
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return picture != nullptr; }, 30s));
    gdk_texture_save_to_png(picture, (std::string(folder) + "/" + name + ".png").c_str());
    g_object_unref(picture);
  }

  foundation::testing::TemporaryDirectory folder_;
  std::optional<ConversationBrowserConnectionSetupFailure> failFirstSetupWith_;
  std::shared_ptr<RecordingSetupCoordinator> coordinator_;
  std::shared_ptr<ConversationBrowserConnectionSetupRunner> runner_;
};

TEST_F(ConversationBrowserSetupPageTest, TheCardOffersWhatTheInspectionFoundAndItsButtonAnswersTheRuntime) {
  showWith("update_required");
  // The request reported the extension missing; the inspection on arrival found it needing an update.
  EXPECT_EQ(waitForShown(".browser-setup .request-actions button",
                         [](const std::string& value) { return value == "Update|Cancel"; }),
            "Update|Cancel");
  EXPECT_EQ(shown(".browser-setup .request-title"), "Connect the browser");
  EXPECT_EQ(shown(".browser-setup .request-reason"),
            "This task works in the browser through the browser extension, in the browser profile the task uses.");
  EXPECT_EQ(shown(".browser-setup .setup-installation"),
            "The browser extension needs an update.Profile: Sam · Version 1.0.4");
  EXPECT_EQ(call("return document.querySelector('.browser-setup').getAttribute('aria-label');").text,
            std::optional<std::string>("Connect the browser"));
  EXPECT_TRUE(coordinator_->actions.empty()) << "the inspection set something up";

  click(".browser-setup [data-decision='update']");
  ASSERT_TRUE(runtimeReceived(R"("action":"accept")")) << "the runtime got no answer";
  EXPECT_TRUE(runtimeReceived(R"("preparationCompleted":true)"));
  EXPECT_EQ(coordinator_->actions, std::vector{ConversationBrowserConnectionSetupAction::update});
  EXPECT_EQ(waitFor("document.querySelectorAll('.browser-setup').length",
                    [](const std::string& value) { return value == "0"; }),
            "0")
      << "the card stayed after its request resolved";
  EXPECT_FALSE(item_->lastFailure().has_value());
}

// The card names the browser the request is for by its own name, as the inspection tells the page; the
// general request above names none.
TEST_F(ConversationBrowserSetupPageTest, ARequestForAChromiumWindowNamesChromium) {
  showWith("update_required", browserRequestScenario("setup-1", setupRequestParams(kChromiumWindowTarget)));
  EXPECT_EQ(waitForShown(".browser-setup .request-actions button",
                         [](const std::string& value) { return value == "Update|Cancel"; }),
            "Update|Cancel");
  EXPECT_EQ(shown(".browser-setup .request-title"), "Connect Chromium");
  EXPECT_EQ(call("return document.querySelector('.browser-setup').getAttribute('aria-label');").text,
            std::optional<std::string>("Connect Chromium"));
  EXPECT_FALSE(item_->lastFailure().has_value());
}

// The same in each appearance a person may have: light, dark, and a right-to-left language, whose page is in
// its own words, the browser's name and the version isolated in its sentences.
struct SetupWords {
  const char* decisions;
  const char* notConnected;
  const char* installation;
  const char* titles;
  const char* connected;
  const char* actionDecisions;
  const char* direction;
};

constexpr SetupWords kEnglishSetupWords{
    "Connect|Install|Cancel", "Chromium did not connect after this setup; it is asked for again below.",
    "The browser extension could not be checked.Profile: Sam · Version 1.0.4", "Connect Chromium|Connect Chromium",
    "Chromium is connected.", "Allow|Decline", "ltr"};
constexpr SetupWords kArabicSetupWords{
    "اتصال|تثبيت|إلغاء", "لم يتصل \u2068Chromium\u2069 بعد هذا الإعداد؛ وهو مطلوب مرة أخرى أدناه.",
    "تعذّر التحقق من إضافة المتصفح.ملف التعريف: \u2068Sam\u2069 · الإصدار \u20681.0.4\u2069",
    "ربط \u2068Chromium\u2069|ربط \u2068Chromium\u2069", "\u2068Chromium\u2069 متصل.", "سماح|رفض", "rtl"};

struct SetupAppearance {
  const char* name;
  bool dark;
  WayfernLanguage language;
  const SetupWords& words;
  friend void PrintTo(const SetupAppearance& appearance, std::ostream* out) { *out << appearance.name; }
};

class ConversationBrowserSetupAgainPageTest : public ConversationBrowserSetupPageTest,
                                              public ::testing::WithParamInterface<SetupAppearance> {
 protected:
  ~ConversationBrowserSetupAgainPageTest() override {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
  }
};

// A prepared setup after which the browser server asks again did not connect: its card says so and
// points to the one below; the setup after which the server acts in the tab says the browser is connected.
TEST_P(ConversationBrowserSetupAgainPageTest, OnlyASetupTheBrowserServerActedThroughSaysConnected) {
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", GetParam().dark, nullptr);
  pageLanguage_ = GetParam().language;
  const SetupWords& words = GetParam().words;
  showWith("unknown", setupAgainScenario());
  // The automatic preparation is answered by the page itself; the person's card then offers its decisions.
  EXPECT_EQ(waitForShown(".browser-setup .request-actions button",
                         [&](const std::string& value) { return value == words.decisions; }),
            words.decisions);
  EXPECT_EQ(shown(".browser-setup .setup-progress"), std::string(words.notConnected) + "|");
  EXPECT_EQ(shown(".browser-setup .setup-installation"), words.installation);
  EXPECT_EQ(shown(".browser-setup .request-title"), words.titles);
  savePicture(std::string("setup-asked-again-") + GetParam().name);

  click(".browser-setup [data-decision='connect']");
  EXPECT_EQ(waitForShown(".browser-setup .setup-progress",
                         [&](const std::string& value) { return value.ends_with(words.connected); }),
            std::string(words.notConnected) + "|" + words.connected);
  EXPECT_EQ(waitForShown(".browser-action .request-actions button", [](const std::string& value) { return !value.empty(); }),
            words.actionDecisions);
  EXPECT_EQ(coordinator_->actions, (std::vector{ConversationBrowserConnectionSetupAction::connect,
                                                ConversationBrowserConnectionSetupAction::connect}));
  EXPECT_EQ(call("return document.documentElement.dir;").text, std::optional<std::string>(words.direction));
  savePicture(std::string("setup-connected-after-asking-again-") + GetParam().name);
  EXPECT_FALSE(item_->lastFailure().has_value());
}

INSTANTIATE_TEST_SUITE_P(Appearances, ConversationBrowserSetupAgainPageTest,
                         ::testing::Values(SetupAppearance{"light", false, WayfernLanguage::english, kEnglishSetupWords},
                                           SetupAppearance{"dark", true, WayfernLanguage::english, kEnglishSetupWords},
                                           SetupAppearance{"arabic", false, WayfernLanguage::arabic, kArabicSetupWords}),
                         [](const auto& appearance) { return std::string(appearance.param.name); });

TEST_F(ConversationBrowserSetupPageTest, AFailureThePersonCanActOnIsShownAndTheDecisionKeepsTheKeyboardFocus) {
  failFirstSetupWith_ =
      ConversationBrowserConnectionSetupFailure::of(ConversationBrowserConnectionSetupFailure::Case::cancelled);
  showWith("installed");
  EXPECT_EQ(waitForShown(".browser-setup .request-actions button",
                         [](const std::string& value) { return value == "Connect|Cancel"; }),
            "Connect|Cancel");
  call(
      "const button = document.querySelector(\".browser-setup [data-decision='connect']\"); button.focus(); "
      "button.click(); return true;");
  EXPECT_EQ(waitForShown(".browser-setup .setup-progress", [](const std::string& value) { return !value.empty(); }),
            "Connecting to the browser…");
  EXPECT_EQ(waitForShown(".browser-setup .inline-error", [](const std::string& value) { return !value.empty(); }),
            "The browser setup was cancelled.");
  EXPECT_EQ(call("return document.activeElement?.dataset.decision ?? document.activeElement?.tagName;").text,
            std::optional<std::string>("connect"));
  EXPECT_EQ(standInReceivedCount(R"("id":"setup-1")"), 0) << "a failure the person can act on answered the runtime";

  call("document.activeElement.click(); return true;");
  ASSERT_TRUE(runtimeReceived(R"("action":"accept")")) << "the second connect did not answer the runtime";
  EXPECT_EQ(coordinator_->actions, (std::vector{ConversationBrowserConnectionSetupAction::connect,
                                                ConversationBrowserConnectionSetupAction::connect}));
  EXPECT_FALSE(item_->lastFailure().has_value());
}

TEST_F(ConversationBrowserSetupPageTest, CancelAnswersTheRuntimeWithCancelAndSetsNothingUp) {
  showWith("missing");
  EXPECT_EQ(waitForShown(".browser-setup .request-actions button",
                         [](const std::string& value) { return value == "Install|Cancel"; }),
            "Install|Cancel");
  EXPECT_EQ(shown(".browser-setup .setup-installation"),
            "The browser extension is not installed.Profile: Sam · Version 1.0.4");
  click(".browser-setup [data-decision='cancel']");
  ASSERT_TRUE(runtimeReceived(R"("action":"cancel")")) << "the runtime got no cancel";
  EXPECT_TRUE(coordinator_->actions.empty());
  EXPECT_EQ(waitFor("document.querySelectorAll('.browser-setup').length",
                    [](const std::string& value) { return value == "0"; }),
            "0");
  EXPECT_FALSE(item_->lastFailure().has_value());
}

TEST_F(ConversationBrowserSetupPageTest, AnActionApprovalShowsItsPresentationAndAllowSendsTheConfirmation) {
  showWith("installed", browserRequestScenario("action-1", actionRequestParams()));
  EXPECT_EQ(
      waitForShown(".browser-action .request-actions button", [](const std::string& value) { return !value.empty(); }),
      "Allow|Decline");
  EXPECT_EQ(shown(".browser-action .request-title"), "Allow field value replacement?");
  // One sentence and each fact once, in words: the request's own message lines are not drawn beside them.
  EXPECT_EQ(shown(".browser-action .action-message"),
            "Corvane Talvo will replace what this field holds. The page is not submitted.");
  EXPECT_EQ(shown(".browser-action dt"), "Page|Element|Field|Value");
  EXPECT_EQ(shown(".browser-action dd"), "http://127.0.0.1/shop|Name|Text box|Sam");
  click(".browser-action [data-decision='accept']");
  ASSERT_TRUE(runtimeReceived(R"("action":"accept","content":{"confirmation":true})")) << "the runtime got no approval";
  // "Answered" may show for a moment, until the page has the approval's outcome.
  EXPECT_EQ(waitForShown(".entry-request .badge", [](const std::string& value) { return value == "Allowed"; }), "Allowed");
  EXPECT_FALSE(item_->lastFailure().has_value());
}

}  // namespace
}  // namespace wayfern
