// Bug reports and ratings of a conversation held in our page: the page in a real WebKitGTK web view over
// the real bus and the stand-in runtime, the reports' sessions and the ratings through the feedback client
// to the account service stand-in's feedback routes over loopback HTTPS.
#include <gdk/x11/gdkx.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "app/account/account_client/api/account_service_test_support.hpp"
#include "app/account/account_client/response_feedback/macos_response_feedback.hpp"
#include "app/conversation/account_bridge/testing/stand_in_corvane_account.hpp"
#include "app/conversation/commands/dispatch/conversation_command_dispatch.hpp"
#include "app/conversation/commands/feedback/conversation_bug_reports.hpp"
#include "app/conversation/commands/feedback/conversation_response_feedback_command.hpp"
#include "app/conversation/commands/web_item/conversation_web_item_bug_report_page.hpp"
#include "app/conversation/commands/web_item/conversation_web_item_command_item.hpp"
#include "app/conversation/page_bridge/item_bridge/testing/conversation_page_fixture.hpp"
#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/shared_values/conversation_history_thread_presence.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/text/base64.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using stand_ins::AccountServiceStandIn;

// Sends one "responseFeedback" command from the page and gives its answer (or failure code) as text.
std::string pageCommand(const std::string& params) {
  return "const host = window.WayfernConversationModules.host;\n"
         "try { return JSON.stringify(await host.send('responseFeedback', " +
         params +
         ", {deadlineMilliseconds: 60000})); }\n"
         "catch (failure) { return 'failure ' + failure.code; }";
}

// Every report the native side announced, in order, seen before the page takes it.
constexpr const char* kWatchAnnouncements =
    "window.announced = [];\n"
    "window.addEventListener('corvane-talvo-report-problem', () => "
    "window.announced.push(window.WayfernPendingBugReport),"
    " {capture: true});\n"
    "return true;";

class ConversationPageFeedbackTest : public testing::ConversationPageFixture {
 protected:
  void TearDown() override { testing::waitForIdleReportingQueue(); }

  // The stand-in resumes thread-1 with one finished turn whose last agent message is its final answer.
  // Ratings name `accounts`' address.
  void showThread(CorvaneAccountAccess accounts = {
                      CorvaneAccountCompositionFailure::environmentConfigurationMissing()}) {
    compose(R"({"rules": [
      {"on": "request", "method": "thread/resume", "do": [{"op": "respond", "result":
        {"thread": {"id": "thread-1", "cwd": "/tmp", "turns": []}}}]},
      {"on": "request", "method": "thread/turns/list", "do": [{"op": "respond", "result": {"nextCursor": null, "data": [
        {"id": "turn-1", "status": "completed", "items": [
          {"id": "u1", "type": "userMessage", "content": [{"type": "text", "text": "Fix the build"}]},
          {"id": "a1", "type": "agentMessage", "text": "Looking.", "phase": "commentary"},
          {"id": "a2", "type": "agentMessage", "text": "The build is fixed.", "phase": "final_answer"}]}]}}]},
      {"on": "request", "method": "thread/items/list", "do": [{"op": "respond", "result": {"nextCursor": null, "data": [
        {"turnId": "turn-1", "item": {"id": "a1", "type": "agentMessage", "phase": "commentary"}},
        {"turnId": "turn-1", "item": {"id": "a2", "type": "agentMessage", "phase": "final_answer"}}]}}]}]})");
    start();
    makeItem("thread-1");
    auto settings = makeSettingsAccess(
        platform::ApplicationLocations(
            platform::Environment::of({{"XDG_DATA_HOME", (directory_.path() / "data").string()}})),
        io_.get_executor(), io_.get_executor(), std::make_shared<ConversationHistoryDeletedThreads>());
    commands_ = std::make_shared<ConversationWebItemCommandItem>(ConversationWebItemCommandItem::Dependencies{
        bridge_, std::move(settings), std::make_shared<AgentSubmissionProvenanceStore>(64), testing::acceptedAccount,
        &systemClock_});
    const CorvaneAccountAccess noAccounts{CorvaneAccountCompositionFailure::environmentConfigurationMissing()};
    reports_ = std::make_shared<ConversationBugReports>(
        conversationWebItemBugReportPage(item_),
        ConversationBugReportServices{
            .feedback = feedback_, .accounts = noAccounts, .languageCode = {}, .signInFailureEvidence = [] {
              return std::optional<std::string>("sign-in trace");
            }});
    auto handlers = std::make_shared<ConversationCommandHandlers>();
    handlers->install(ConversationBridgeCommandKind::responseFeedback,
                      responseFeedbackCommandHandler(
                          commands_, {.feedback = feedback_,
                                      .accounts = std::move(accounts),
                                      .languageCode = {},
                                      .turnTelemetry =
                                          [](const std::string& turnID) {
                                            return turnID == "turn-1"
                                                       ? std::map<std::string, std::string>{{"model_id", "nlm-5.6"},
                                                                                            {"agent_mode", "agent"}}
                                                       : std::map<std::string, std::string>{};
                                          },
                                      .bugReports = reports_}));
    bridge_->setCommandExecutor([item = commands_, handlers](ConversationBridgeCommand command) {
      return executeBridgeCommand(item, handlers, std::move(command));
    });
    showPage();
    ASSERT_EQ(
        waitFor("document.querySelector('.rating-button') !== null", [](const std::string& v) { return v == "true"; }),
        "true");
    ASSERT_TRUE(call(kWatchAnnouncements).kind == ConversationPageCallOutcome::Kind::accepted);
  }

  std::string send(const std::string& params) { return call(pageCommand(params)).text.value_or("(no text)"); }
  std::string announced() { return call("return JSON.stringify(window.announced);").text.value_or(""); }

  std::expected<void, ConversationWebItemFailure> present(std::optional<ConversationDocumentGeneration> expected) {
    // Shared with the task, which may end after the wait gave up.
    using Outcome = std::optional<std::expected<void, ConversationWebItemFailure>>;
    const auto outcome = std::make_shared<Outcome>();
    foundation::spawnTask(
        bridge_->mainExecutor(),
        [](std::shared_ptr<ConversationBugReports> reports, std::optional<ConversationDocumentGeneration> generation,
           std::shared_ptr<Outcome> out) -> boost::asio::awaitable<void> {
          *out = co_await reports->presentBugReport(std::nullopt, generation);
        }(reports_, expected, outcome),
        "bug report presentation");
    EXPECT_TRUE(testing::runMainLoopUntil([&] { return outcome->has_value(); }, 30s));
    return outcome->value_or(std::unexpected(ConversationWebItemFailure::documentNotReady()));
  }

  // The page's file chooser, once it is shown.
  static std::optional<unsigned long> openPanel() {
    GListModel* toplevels = gtk_window_get_toplevels();
    std::optional<unsigned long> found;
    for (guint index = 0; index < g_list_model_get_n_items(toplevels) && !found; ++index) {
      auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, index));
      const char* title = gtk_window_get_title(window);
      if (title && std::string(title) == ConversationWebItem::kOpenPanelTitle &&
          gtk_widget_get_mapped(GTK_WIDGET(window))) {
        found = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window)));
      }
      g_object_unref(window);
    }
    return found;
  }

  static void xdotool(std::vector<std::string> arguments) {
    std::vector<char*> argv{const_cast<char*>("/usr/bin/xdotool")};
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int status = 0;
    GError* error = nullptr;
    ASSERT_TRUE(g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, nullptr,
                             &status, &error))
        << (error ? error->message : "");
    EXPECT_EQ(status, 0);
  }

  // The text of the shown chooser's focused field; none while no text field has the focus.
  static std::optional<std::string> typedIntoPanel() {
    GListModel* toplevels = gtk_window_get_toplevels();
    std::optional<std::string> typed;
    for (guint index = 0; index < g_list_model_get_n_items(toplevels); ++index) {
      auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, index));
      const char* title = gtk_window_get_title(window);
      GtkWidget* focus = gtk_window_get_focus(window);
      if (title && std::string(title) == ConversationWebItem::kOpenPanelTitle && focus && GTK_IS_EDITABLE(focus)) {
        typed = gtk_editable_get_text(GTK_EDITABLE(focus));
      }
      g_object_unref(window);
    }
    return typed;
  }

  // Opens the form's file input, puts `path` into the chooser's location field and confirms it; the files the
  // input was given and the pictures the form then shows, once the input has settled. The path is pasted, as a
  // person may: typed key by key, the chooser lists every folder on the way, /tmp among them, which is large
  // and changing on a loaded machine (seconds a key, and GTK loses the names it read of entries removed meanwhile).
  std::string pickPicture(const std::filesystem::path& path) {
    call(
        "const input = document.querySelector('.report-form input[type=file]');\n"
        "window.given = null;\n"
        "input.addEventListener('change', () => { window.given = [...input.files].map((file) => file.name).join(','); "
        "},"
        " {once: true, capture: true});\n"
        "input.addEventListener('cancel', () => { window.given = ''; }, {once: true, capture: true});\n"
        "input.click(); return true;");
    std::optional<unsigned long> panel;
    EXPECT_TRUE(testing::runMainLoopUntil([&] { return (panel = openPanel()).has_value(); }, kWaitLimit));
    if (!panel) return "(no chooser)";
    gdk_clipboard_set_text(gdk_display_get_clipboard(gdk_display_get_default()), path.c_str());
    xdotool({"windowfocus", "--sync", std::to_string(*panel)});
    xdotool({"key", "ctrl+l"});
    EXPECT_TRUE(testing::runMainLoopUntil([&] { return typedIntoPanel().has_value(); }, 60s)) << "no location field";
    xdotool({"key", "ctrl+v"});
    EXPECT_TRUE(testing::runMainLoopUntil([&] { return typedIntoPanel() == path.string(); }, 60s))
        << "the chooser holds \"" << typedIntoPanel().value_or("") << "\"";
    xdotool({"key", "Return"});
    EXPECT_TRUE(testing::runMainLoopUntil([&] { return !openPanel().has_value(); }, 60s));
    // The input is given its files (or told the choice was cancelled), then the form shows a picture of each.
    return waitFor(
        "(() => { const pictures = [...document.querySelectorAll('.report-pictures img')].map((image) => image.alt);\n"
        "  const given = window.given === null ? null : window.given.split(',').filter(Boolean);\n"
        "  return given === null || pictures.length !== given.length ? 'settling' : window.given + '|' + pictures.join(','); })()",
        [](const std::string& text) { return text != "settling"; });
  }

  std::size_t records() const { return service_.requestsFor(AccountServiceStandIn::kFeedbackRecordPath).size(); }

  testing::IdleReportingQueue idleBefore_;
  AccountServiceStandIn service_;
  testing::ScopedRecordingClient analytics_;
  platform::InMemoryUserDefaults feedbackDefaults_;
  std::shared_ptr<MacOSResponseFeedback> feedback_ = std::make_shared<MacOSResponseFeedback>(
      io_.get_executor(), AccountServiceStandIn::webBaseURL(),
      testing::sessionReaching(service_, MacOSResponseFeedback::sessionConfiguration()), feedbackDefaults_);
  std::shared_ptr<ConversationWebItemCommandItem> commands_;
  std::shared_ptr<ConversationBugReports> reports_;
};

TEST_F(ConversationPageFeedbackTest, AFailureReportOpensThePagesFormAndTheFormSendsThroughItsSession) {
  showThread();
  const std::string stage200(200, 's');
  const std::string stage201(201, 's');
  const std::string failed = R"({"status":"failed"})";
  const struct {
    std::string params;
    std::string answer;
  } cases[] = {
      {R"({operation: 'reportFailure', failureCategory: 'tools', failureStage: 'x'})", failed},
      {R"({operation: 'reportFailure', failureStage: 'x'})", failed},
      {R"({operation: 'reportFailure', failureCategory: 'account', failureStage: 7})", failed},
      {R"({operation: 'reportFailure', failureCategory: 'account', failureStage: ')" + stage201 + "'}", failed},
      {R"({reportID: 'never-issued', operation: 'prepare'})", failed},
      {R"({reportID: 7, operation: 'prepare'})", failed},
      {R"({operation: 'reportFailure', failureCategory: 'model_reply', failureStage: ')" + stage200 +
           "', failureEvidence: 9}",
       R"({"status":"ready"})"},
  };
  for (const auto& each : cases) EXPECT_EQ(send(each.params), each.answer) << each.params;
  EXPECT_EQ(foundation::readJson(announced()).value().ifArray()->size(), 1u)
      << "only the valid report reached the page: " << announced();

  // The same failure again is the same report; the form shows its draft.
  const std::string loginReport =
      R"({operation: 'reportFailure', failureCategory: 'account', failureStage: 'login.corvane', failureEvidence: 'page'})";
  EXPECT_EQ(send(loginReport), R"({"status":"ready"})");
  EXPECT_EQ(send(loginReport), R"({"status":"ready"})");
  const auto ids = foundation::readJson(announced()).value();
  ASSERT_EQ(ids.ifArray()->size(), 3u);
  EXPECT_NE((*ids.ifArray())[0], (*ids.ifArray())[1]);
  EXPECT_EQ((*ids.ifArray())[1], (*ids.ifArray())[2]);
  const std::string details =
      waitFor("document.querySelector('#bug-report-details').value",
              [](const std::string& text) { return text.find("Native login evidence:") != std::string::npos; });
  EXPECT_NE(details.find("Runtime thread ID: thread-1\npage\nNative login evidence:\nsign-in trace"), std::string::npos)
      << details;
  EXPECT_EQ(call("return document.querySelector('.report-overlay').hidden;").kind,
            ConversationPageCallOutcome::Kind::answered);

  // Sent from the form, the report reaches the service once; its next failure report is a new one.
  call(
      "document.querySelector('#bug-report-email').value = 'sam@example.com';\n"
      "document.querySelector('.report-form .button.primary').click(); return true;");
  EXPECT_EQ(waitFor("document.querySelector('.report-status').textContent",
                    [](const std::string& text) { return text.find("sent") != std::string::npos; }),
            "Thank you. The report was sent.");
  ASSERT_EQ(records(), 1u);
  const auto body =
      foundation::readJson(service_.requestsFor(AccountServiceStandIn::kFeedbackRecordPath)[0].body).value();
  const std::string sent = *body.find("data")->find("field")->findString("Details");
  EXPECT_NE(sent.find("Issue categories: account\n\n"), std::string::npos) << sent;
  EXPECT_NE(sent.find("\nFeedback entry: conversation\nRuntime thread ID: thread-1"), std::string::npos) << sent;
  EXPECT_EQ(send(loginReport), R"({"status":"ready"})");
  const auto after = foundation::readJson(announced()).value();
  ASSERT_EQ(after.ifArray()->size(), 4u);
  EXPECT_NE((*after.ifArray())[3], (*after.ifArray())[2]);
}

TEST_F(ConversationPageFeedbackTest, APresentationForAnotherDocumentOrOneThePageDoesNotTakeFails) {
  showThread();
  using Case = ConversationWebItemFailure::Case;
  const auto older = present(ConversationDocumentGeneration::random());
  ASSERT_FALSE(older.has_value());
  EXPECT_EQ(older.error().kind(), Case::documentNotCurrent);
  EXPECT_EQ(announced(), "[]") << "no script ran";

  // The empty form the companion opens: one session per thread until it is sent.
  ASSERT_TRUE(present(std::nullopt).has_value());
  ASSERT_TRUE(present(item_->generation()).has_value());
  const auto ids = foundation::readJson(announced()).value();
  ASSERT_EQ(ids.ifArray()->size(), 2u);
  EXPECT_EQ((*ids.ifArray())[0], (*ids.ifArray())[1]);
  const std::string reportID = *(*ids.ifArray())[0].ifString();
  EXPECT_EQ(send("{reportID: " + testing::quotedJson(reportID) + ", operation: 'prepare'}"),
            R"({"email":"","initialCategory":"","initialDetails":"","status":"ready"})");

  // A page that cannot give the report up leaves it pending: not accepted.
  call(
      "delete window.WayfernPendingBugReport;\n"
      "Object.defineProperty(window, 'WayfernPendingBugReport', {value: null, writable: true, configurable: false});\n"
      "return true;");
  const auto refused = present(std::nullopt);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind(), Case::presentationTransitionDeliveryFailed);
  ASSERT_TRUE(item_->lastFailure().has_value());
  EXPECT_EQ(item_->lastFailure()->kind(), Case::presentationTransitionDeliveryFailed);

  // A script that throws is a delivery failure of the script.
  call(
      "Object.defineProperty(window, 'WayfernDocumentGeneration', {get() { throw new Error('unreadable'); }});\n"
      "return true;");
  const auto thrown = present(std::nullopt);
  ASSERT_FALSE(thrown.has_value());
  EXPECT_EQ(thrown.error().kind(), Case::javaScriptDeliveryFailed);
  EXPECT_EQ(item_->lastFailure()->kind(), Case::javaScriptDeliveryFailed);
}

// Send with a field the report needs left empty (or blank): the form names each missing one in the words of
// the settings' report window, puts the keyboard in the first of them and sends nothing.
TEST_F(ConversationPageFeedbackTest, ThePagesFormNamesEachMissingFieldAndSendsNothing) {
  showThread();
  ASSERT_TRUE(present(std::nullopt).has_value());
  waitFor("String(document.querySelector('.report-form .button.primary').disabled)",
          [](const std::string& disabled) { return disabled == "false"; });
  const struct {
    std::string email;
    std::string details;
    std::string says;
  } rows[] = {
      {"", "", "Enter your e-mail address and describe the problem. | bug-report-email"},
      {"", "The companion froze.", "Enter your e-mail address. | bug-report-email"},
      {"   ", "The companion froze.", "Enter your e-mail address. | bug-report-email"},
      {"sam@example.com", "", "Describe the problem. | bug-report-details"},
      {"sam@example.com", " \n ", "Describe the problem. | bug-report-details"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(call("document.querySelector('#bug-report-email').value = " + testing::quotedJson(row.email) +
                   "; document.querySelector('#bug-report-details').value = " + testing::quotedJson(row.details) +
                   "; document.querySelector('.report-form .button.primary').click();"
                   " return document.querySelector('.report-status').textContent + ' | ' + document.activeElement.id;")
                  .text.value_or(""),
              row.says)
        << "e-mail \"" << row.email << "\", details \"" << row.details << "\"";
  }
  EXPECT_EQ(records(), 0u);
}

TEST_F(ConversationPageFeedbackTest, TheFormsFileInputTakesPNGAndJPEGImagesOnly) {
  showThread();
  ASSERT_TRUE(present(std::nullopt).has_value());
  // One white pixel.
  const auto png = directory_.path() / "shot.png";
  std::ofstream(png, std::ios::binary)
      << foundation::base64Decode(
             "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4//8/AAX+Av4N70a4AAAAAElFTkSuQmCC")
             .value();
  const auto notes = directory_.path() / "notes.txt";
  std::ofstream(notes) << "not a picture\n";

  EXPECT_EQ(pickPicture(notes), "|") << "the name of a file of another kind, entered by hand, reaches the page as nothing";
  EXPECT_EQ(pickPicture(png), "shot.png|shot.png") << "a PNG is given to the input, and the form shows it as a picture";
}

TEST_F(ConversationPageFeedbackTest, ARatingSentFromThePageReachesTheServiceWithItsTurnsAttributes) {
  showThread();
  EXPECT_EQ(call("return String(document.querySelectorAll('.rating').length);").text, "1")
      << "only the turn's final answer is rated";
  call("document.querySelector('.rating-button[data-direction=\"negative\"]').click(); return true;");
  ASSERT_EQ(waitFor("document.querySelector('.rating-form').hidden", [](const std::string& v) { return v == "false"; }),
            "false");
  call(
      "document.querySelector('.rating-reasons input[value=\"lost_context\"]').click();\n"
      "document.querySelector('.rating-form textarea').value = 'It forgot the file.';\n"
      "document.querySelector('.rating-form input[type=email]').value = ' sam@example.com ';\n"
      "document.querySelector('.rating-form .button.primary').click(); return true;");
  EXPECT_EQ(waitFor("document.querySelector('.rating-status').textContent",
                    [](const std::string& text) { return text.find("Thank") != std::string::npos; }),
            "Thank you for the feedback.");
  ASSERT_EQ(records(), 1u);
  const auto body =
      foundation::readJson(service_.requestsFor(AccountServiceStandIn::kFeedbackRecordPath)[0].body).value();
  EXPECT_EQ(*body.findString("email"), "sam@example.com");
  const std::string details = *body.find("data")->find("field")->findString("Details");
  EXPECT_NE(details.find("Reasons: lost_context\n\nIt forgot the file."), std::string::npos) << details;
  EXPECT_NE(details.find("\nRuntime turn ID: turn-1\nRuntime item ID: a2"), std::string::npos) << details;
  EXPECT_EQ(standInReceivedCount("\"thread/items/list\""), 1);

  testing::waitForIdleReportingQueue();
  bool attributed = false;
  for (const auto& event : analytics_->eventsWithoutStamps()) {
    const auto model = event.parameters.find("model_id");
    const auto mode = event.parameters.find("agent_mode");
    if (model != event.parameters.end() && model->second == "nlm-5.6" && mode != event.parameters.end())
      attributed = true;
  }
  EXPECT_TRUE(attributed) << "the submission's analytics carry the turn's recorded attributes";
}

TEST_F(ConversationPageFeedbackTest, ARatingFormOpenedAfterTheAccountIsKnownStartsFromItsAddress) {
  // The rating is prepared before the service has read the stored sign-in, as at launch or before signing in.
  const auto account = testing::standInCorvaneAccount(io_.get_executor(), service_, nullptr, systemClock_, true);
  showThread(CorvaneAccountAccess{account});
  const std::string field = "document.querySelector('.rating-form input[type=email]').value";
  EXPECT_EQ(call("return " + field + ";").text, "");
  // Shared with the task, which may end after the wait gave up.
  const auto known = std::make_shared<bool>(false);
  foundation::spawnTask(
      io_.get_executor(),
      [](std::shared_ptr<CorvaneAccountService> service, std::shared_ptr<bool> done) -> boost::asio::awaitable<void> {
        EXPECT_TRUE((co_await service->refresh()).has_value());
        *done = true;
      }(account, known),
      "account refresh");
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return *known; }, 30s));

  call("document.querySelector('.rating-button[data-direction=\"negative\"]').click(); return true;");
  ASSERT_EQ(waitFor("document.querySelector('.rating-form').hidden", [](const std::string& v) { return v == "false"; }),
            "false");
  EXPECT_EQ(waitFor(field, [](const std::string& value) { return !value.empty(); }), "person@example.test");
}

}  // namespace
}  // namespace wayfern
