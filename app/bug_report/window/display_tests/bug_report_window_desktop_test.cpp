// Report windows under a virtual display: our page, in its own web view, prepares and submits through
// the window's channel to the account service stand-in's feedback routes over loopback HTTPS; the close
// button hides the window; frames, other pages and malformed messages get nothing; the form names what
// is missing; and what a person types right before sending is all sent.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <jpeglib.h>
#include <webkit/webkit.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/account/account_client/api/account_service_test_support.hpp"
#include "app/account/account_client/response_feedback/macos_response_feedback.hpp"
#include "app/bug_report/session/bug_report_session.hpp"
#include "app/bug_report/window/bug_report_page_resources.hpp"
#include "app/bug_report/window/bug_report_presenter.hpp"
#include "foundation/json/json.hpp"
#include "foundation/json/json_text.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/conversation/page_bridge/web_view/testing/web_view_test_support.hpp"
#include "platform/desktop/testing/screen_picture.hpp"
#include "platform/in_memory_user_defaults.hpp"

// Last: X11's macros (None, Status...) would rename words of the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

namespace wayfern {
namespace {

using stand_ins::AccountServiceStandIn;
using testing::runMainLoopUntil;

const CorvaneAccountAccess kNoAccount{CorvaneAccountCompositionFailure::environmentConfigurationMissing()};

// The text the page function gives, "(failed: <message>)" when it throws.
std::string evaluate(WebKitWebView* view, const std::string& body) {
  struct Outcome {
    bool done = false;
    std::string text;
  } outcome;
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto* settled = static_cast<Outcome*>(data);
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value == nullptr) {
          settled->text = std::string("(failed: ") + (error ? error->message : "") + ")";
          g_clear_error(&error);
        } else {
          gchar* text = jsc_value_to_string(value);
          settled->text = text ? text : "";
          g_free(text);
          g_object_unref(value);
        }
        settled->done = true;
      },
      &outcome);
  EXPECT_TRUE(runMainLoopUntil([&] { return outcome.done; }));
  return outcome.text;
}

// The width and height a JPEG file gives in its header.
std::pair<int, int> jpegSize(const std::string& bytes) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&info, TRUE);
  const std::pair<int, int> size{static_cast<int>(info.image_width), static_cast<int>(info.image_height)};
  jpeg_destroy_decompress(&info);
  return size;
}

// The file part of an upload's multipart body.
std::string uploadedFile(const std::string& body) {
  const std::size_t start = body.find("\r\n\r\n");
  const std::size_t end = body.rfind("\r\n--");
  return start == std::string::npos || end == std::string::npos ? "" : body.substr(start + 4, end - start - 4);
}

class BugReportWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::startGtkOnce(); }

  void SetUp() override {
    work_ =
        std::make_unique<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>>(io_.get_executor());
    thread_ = std::thread([this] { io_.run(); });
  }
  void TearDown() override {
    presenter_.reset();
    work_.reset();
    thread_.join();
    testing::waitForIdleReportingQueue();
  }

  // The window's view once its page has prepared the form.
  BugReportPresenter::Shown present(const std::string& language = "en",
                                    std::optional<FailureFeedbackDraft> draft = std::nullopt) {
    presenter_->present("settings", std::nullopt, kNoAccount, language, draft);
    const auto shown = presenter_->entry(BugReportPresenter::entryKey("settings", std::nullopt, draft));
    EXPECT_TRUE(shown.has_value());
    if (!shown) return {};
    EXPECT_TRUE(runMainLoopUntil([&] { return gtk_widget_get_visible(GTK_WIDGET(shown->view)); }));
    EXPECT_TRUE(runMainLoopUntil(
        [&] { return evaluate(shown->view, "return String(document.getElementById('send').disabled);") == "false"; }));
    return *shown;
  }

  // Where on the screen the centre of the page's element `id` is (no window manager: the window's origin
  // is where the X server put it).
  static std::pair<int, int> screenCentre(const BugReportPresenter::Shown& shown, const std::string& id) {
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    const Window window = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(shown.window)));
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    int left = 0, top = 0;
    std::sscanf(evaluate(shown.view, "const box = document.getElementById('" + id +
                                         "').getBoundingClientRect(); return Math.round(box.left + box.width / 2) + ' ' + "
                                         "Math.round(box.top + box.height / 2);")
                    .c_str(),
                "%d %d", &left, &top);
    return {x + left, y + top};
  }

  // A shown window other than `window`, if any.
  static GtkWindow* otherMappedWindow(GtkWindow* window) {
    GListModel* toplevels = gtk_window_get_toplevels();
    GtkWindow* found = nullptr;
    for (guint index = 0; index < g_list_model_get_n_items(toplevels) && found == nullptr; ++index) {
      auto* candidate = GTK_WINDOW(g_list_model_get_item(toplevels, index));
      if (candidate != window && gtk_widget_get_mapped(GTK_WIDGET(candidate))) found = candidate;
      g_object_unref(candidate);
    }
    return found;
  }

  void screenshot(const std::string& name) {
    const char* folder = std::getenv("CT_SCREENSHOT_DIR");
    if (folder == nullptr) return;
    testing::runMainLoopFor(std::chrono::milliseconds(400));
    EXPECT_TRUE(platform::testing::saveScreenPicture(std::filesystem::path(folder) / name));
  }

  testing::IdleReportingQueue idleBefore_;
  AccountServiceStandIn service_;
  platform::InMemoryUserDefaults defaults_;
  boost::asio::io_context io_;
  std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
  std::thread thread_;
  std::unique_ptr<BugReportPresenter> presenter_ = std::make_unique<BugReportPresenter>(BugReportPresenter::Services{
      GLibMainContextExecutor{},
      std::make_shared<MacOSResponseFeedback>(
          io_.get_executor(), AccountServiceStandIn::webBaseURL(),
          testing::sessionReaching(service_, MacOSResponseFeedback::sessionConfiguration()), defaults_)});
};

// A wide PNG picked in the page, as the file input hands it over, then the form filled in and sent.
constexpr const char* kPickWidePictureAndSend = R"(
const canvas = document.createElement('canvas');
canvas.width = 3000;
canvas.height = 1000;
const context = canvas.getContext('2d');
context.fillStyle = '#3a6ff7';
context.fillRect(0, 0, 3000, 1000);
const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
const transfer = new DataTransfer();
transfer.items.add(new File([blob], 'wide.png', {type: 'image/png'}));
const input = document.getElementById('pictureInput');
input.files = transfer.files;
input.dispatchEvent(new Event('change'));
while (document.querySelectorAll('#pictureList li').length === 0) await new Promise((r) => setTimeout(r, 20));
document.getElementById('email').value = ' person@example.com ';
document.getElementById('details').value = 'The settings window froze.';
document.querySelector('input[value=interface]').checked = true;
document.getElementById('send').click();
while (document.getElementById('status').textContent !== 'Thank you. The report was sent.') {
  await new Promise((r) => setTimeout(r, 20));
}
return 'sent';
)";

TEST_F(BugReportWindowTest, TheFormSendsOneConvertedPictureOnceAndTheNextReportGetsAFreshForm) {
  const auto shown = present();
  EXPECT_STREQ(gtk_window_get_title(shown.window), "Report a Problem");
  EXPECT_EQ(evaluate(shown.view, kPickWidePictureAndSend), "sent");
  screenshot("bug-report-window-sent.png");

  const auto uploads = service_.requestsFor(AccountServiceStandIn::kFeedbackImagePath);
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_NE(uploads[0].body.find("Content-Type: image/jpeg\r\n"), std::string::npos);
  // Converted to JPEG and scaled down to 2048 pixels on its longer side.
  EXPECT_EQ(jpegSize(uploadedFile(uploads[0].body)), (std::pair<int, int>{2048, 683}));
  const auto records = service_.requestsFor(AccountServiceStandIn::kFeedbackRecordPath);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NE(records[0].body.find("Issue categories: interface\\n\\nThe settings window froze."), std::string::npos);
  EXPECT_TRUE(shown.session->submitted());
  EXPECT_EQ(evaluate(shown.view, "return String(document.getElementById('send').disabled);"), "true");

  // The sent report's window gives way to a fresh one with a receipt of its own.
  const std::string sentKey = shown.session->key();
  const auto fresh = present();
  EXPECT_NE(fresh.session, shown.session);
  EXPECT_NE(fresh.session->key(), sentKey);
  EXPECT_FALSE(fresh.session->submitted());
  EXPECT_EQ(evaluate(fresh.view, "return document.getElementById('status').textContent;"), "");
  EXPECT_EQ(service_.requestsFor(AccountServiceStandIn::kFeedbackRecordPath).size(), 1u);
}

TEST_F(BugReportWindowTest, ClosingHidesTheWindowAndPresentingAgainShowsTheSameForm) {
  const FailureFeedbackDraft draft("model_reply", "turn.failed", "HTTP status: 500", "en");
  const auto shown = present("en", draft);
  EXPECT_EQ(evaluate(shown.view, "return document.getElementById('details').value;"), draft.details);
  EXPECT_EQ(evaluate(shown.view, "return document.querySelector('input[value=model_reply]').checked;"), "true");
  evaluate(shown.view, "document.getElementById('details').value = 'typed by the person'; return '';");
  screenshot("bug-report-window-light.png");

  gtk_window_close(shown.window);
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(shown.window)));
  ASSERT_TRUE(presenter_->entry(BugReportPresenter::entryKey("settings", std::nullopt, draft)).has_value());
  presenter_->present("settings", std::nullopt, kNoAccount, "en", draft);
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(shown.window)));
  EXPECT_EQ(presenter_->entry(BugReportPresenter::entryKey("settings", std::nullopt, draft))->view, shown.view);
  EXPECT_EQ(evaluate(shown.view, "return document.getElementById('details').value;"), "typed by the person");

  // The page's own close hides it too, and says so.
  EXPECT_EQ(evaluate(shown.view,
                     "const a = await window.webkit.messageHandlers.corvaneTalvoBugReport.postMessage("
                     "{operation: 'close'}); return JSON.stringify(a);"),
            R"({"closed":true})");
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(shown.window)));

  // Another source, or the draft-less report, is another window; an unknown source none.
  presenter_->present("elsewhere", std::nullopt, kNoAccount, "en", std::nullopt);
  EXPECT_FALSE(presenter_->entry(BugReportPresenter::entryKey("elsewhere", std::nullopt, std::nullopt)).has_value());
  EXPECT_FALSE(presenter_->entry(BugReportPresenter::entryKey("settings", std::nullopt, std::nullopt)).has_value());
}

// Send with a field the report needs left empty (or blank): the form says which, each named as what it
// is, puts the keyboard in the first of them and sends nothing.
TEST_F(BugReportWindowTest, EachMissingFieldIsNamedAndNothingIsSent) {
  const auto shown = present();
  const struct {
    std::string name;
    std::string email;
    std::string details;
    std::string says;
    std::string focused;
  } rows[] = {
      {"empty", "", "", "Enter your e-mail address and describe the problem.", "email"},
      {"email", "", "The settings window froze.", "Enter your e-mail address.", "email"},
      {"blank-email", "   ", "The settings window froze.", "Enter your e-mail address.", "email"},
      {"details", "person@example.com", "", "Describe the problem.", "details"},
      {"blank-details", "person@example.com", " \n ", "Describe the problem.", "details"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(evaluate(shown.view, "document.getElementById('email').value = " + foundation::writeJson(foundation::Json(row.email)).value() +
                                       "; document.getElementById('details').value = " +
                                       foundation::writeJson(foundation::Json(row.details)).value() +
                                       "; document.getElementById('send').click(); const status = document.getElementById('status');"
                                       " return status.textContent + ' | ' + document.activeElement.id;"),
              row.says + " | " + row.focused)
        << "e-mail \"" << row.email << "\", details \"" << row.details << "\"";
    screenshot("bug-report-window-missing-" + row.name + ".png");
  }
  EXPECT_TRUE(service_.requestsFor(AccountServiceStandIn::kFeedbackRecordPath).empty());
  EXPECT_FALSE(shown.session->submitted());
}

// A person clicks the description, types it and clicks Send at once, on a machine slow to hand the page
// its events: the first keys may come to the page before the click on the field, the click on Send before
// the last keys, yet every report holds every word typed, round after round, each in a fresh form.
TEST_F(BugReportWindowTest, WordsTypedRightBeforeSendAreAllInTheReport) {
  constexpr int kRounds = 10;
  for (int round = 0; round < kRounds; ++round) {
    const auto shown = present();
    ASSERT_NE(shown.view, nullptr);
    evaluate(shown.view, "document.getElementById('email').value = 'person@example.com'; return '';");
    const auto [detailsX, detailsY] = screenCentre(shown, "details");
    const auto [sendX, sendY] = screenCentre(shown, "send");
    const std::string words = "Round " + std::to_string(round) + ": the settings window froze as I typed this";
    ASSERT_TRUE(testing::runShellWhileTheLoopTurns("xdotool mousemove " + std::to_string(detailsX) + " " + std::to_string(detailsY) +
                                         " click 1 && xdotool type --delay 0 \"$1\" && xdotool mousemove " +
                                         std::to_string(sendX) + " " + std::to_string(sendY) + " click 1",
                                     {words}));
    ASSERT_TRUE(runMainLoopUntil(
        [&] { return service_.requestsFor(AccountServiceStandIn::kFeedbackRecordPath).size() == static_cast<std::size_t>(round + 1); },
        std::chrono::seconds(60)))
        << "round " << round << ": no report; the form holds \""
        << evaluate(shown.view, "return document.getElementById('details').value;") << "\"";
    const auto records = service_.requestsFor(AccountServiceStandIn::kFeedbackRecordPath);
    EXPECT_NE(records.back().body.find("\\n\\n" + words + "\\n\\n--- Environment"), std::string::npos)
        << "round " << round << " sent: " << records.back().body.substr(0, 300);
    // The next round's form is a fresh one once this report counts as sent.
    ASSERT_TRUE(runMainLoopUntil([&] { return shown.session->submitted(); }, std::chrono::seconds(60)));
    gtk_window_close(shown.window);
  }
}

// A desktop whose panels leave 500 pixels below a 100-pixel top panel: the window, taller by default than
// the room, opens inside it rather than with its bottom below the screen's edge.
TEST_F(BugReportWindowTest, TheWindowOpensInsideTheWorkAreaThePanelsLeave) {
  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  const Window root = DefaultRootWindow(display);
  const Atom workAreaAtom = XInternAtom(display, "_NET_WORKAREA", False);
  const int screenWidth = DisplayWidth(display, DefaultScreen(display));
  const long area[] = {0, 100, screenWidth, 500};
  XChangeProperty(display, root, workAreaAtom, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(area), 4);
  XSync(display, False);
  const auto shown = present();
  XDeleteProperty(display, root, workAreaAtom);
  XSync(display, False);
  ASSERT_NE(shown.window, nullptr);

  const Window window = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(shown.window)));
  int x = 0, y = 0;
  Window child = None;
  XWindowAttributes attributes{};
  ASSERT_TRUE(runMainLoopUntil([&] {
    XGetWindowAttributes(display, window, &attributes);
    XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
    return attributes.map_state == IsViewable;
  }));
  EXPECT_GE(y, 100) << "the window starts under the top panel";
  EXPECT_LE(y + attributes.height, 600) << "the window's bottom is below the work area, at " << y + attributes.height;
  EXPECT_GE(attributes.height, 400) << "the form keeps room for its fields";
  gtk_window_close(shown.window);
}

TEST_F(BugReportWindowTest, FramesOtherPagesAndMalformedMessagesGetNothing) {
  const auto shown = present();
  // A frame, even of the page itself, is never loaded; nor is another page in the view.
  EXPECT_EQ(evaluate(shown.view, R"(
const frame = document.createElement('iframe');
frame.src = document.location.href;
document.body.append(frame);
await new Promise((r) => setTimeout(r, 500));
let inside = 'unreadable';
try { inside = frame.contentWindow.location.href; } catch (error) {}
return inside;)"),
            "about:blank");
  evaluate(shown.view, "window.location.href = 'corvane-talvo-bug-report://report/other.html'; return '';");
  testing::runMainLoopFor(std::chrono::milliseconds(300));
  EXPECT_EQ(std::string(webkit_web_view_get_uri(shown.view)), kBugReportPageURL);

  const std::string post = "try { const a = await window.webkit.messageHandlers.corvaneTalvoBugReport.postMessage(";
  const std::string tail = "); return JSON.stringify(a); } catch (error) { return 'error:' + error.message; }";
  const struct {
    std::string message;
    std::string answer;
  } rows[] = {
      {"'submit'", "error:invalidReportRequest"},
      {"[{operation: 'status'}]", "error:invalidReportRequest"},
      {"42", "error:invalidReportRequest"},
      {"{}", R"({"status":"failed"})"},
      {"{operation: 7}", R"({"status":"failed"})"},
      {"{operation: 'status'}", R"({"status":"failed"})"},
      {"{operation: 'prepare'}", R"({"email":"","initialCategory":"","initialDetails":"","status":"ready"})"},
  };
  for (const auto& row : rows) {
    const std::string answer = evaluate(shown.view, post + row.message + tail);
    if (row.answer.starts_with("{\"email")) {
      EXPECT_NE(answer.find(R"("status":"ready")"), std::string::npos) << row.message << ": " << answer;
      EXPECT_NE(answer.find(R"("email":"")"), std::string::npos) << row.message << ": " << answer;
    } else {
      EXPECT_EQ(answer, row.answer) << row.message;
    }
  }
}

TEST_F(BugReportWindowTest, RightToLeftLanguagesLayOutTheFormFromTheRight) {
  const auto arabic = present("ar");
  EXPECT_EQ(gtk_widget_get_direction(GTK_WIDGET(arabic.view)), GTK_TEXT_DIR_RTL);
  EXPECT_EQ(evaluate(arabic.view, "return document.documentElement.dir + ' ' + window.WayfernLanguage;"), "rtl ar");
  EXPECT_STREQ(gtk_window_get_title(arabic.window), "الإبلاغ عن مشكلة");
  screenshot("bug-report-window-rtl.png");
  // The picture chooser is titled like the window, in its language.
  evaluate(arabic.view, "document.getElementById('pictureInput').click(); return 'asked';");
  GtkWindow* chooser = nullptr;
  EXPECT_TRUE(runMainLoopUntil([&] { return (chooser = otherMappedWindow(arabic.window)) != nullptr; }));
  if (chooser != nullptr) {
    EXPECT_STREQ(gtk_window_get_title(chooser), "الإبلاغ عن مشكلة");
    gtk_window_close(chooser);
  }
  gtk_window_close(arabic.window);

  // A language the application does not know: English title and layout, the text passed on as given.
  const FailureFeedbackDraft draft("other", "x", "y", "en");
  const auto unknown = present("xx-Unknown", draft);
  EXPECT_EQ(gtk_widget_get_direction(GTK_WIDGET(unknown.view)), GTK_TEXT_DIR_LTR);
  EXPECT_STREQ(gtk_window_get_title(unknown.window), "Report a Problem");
  EXPECT_EQ(evaluate(unknown.view,
                     "return window.WayfernLanguage + ' ' + window.WayfernBugReport.source + ' ' + "
                     "window.WayfernBugReport.presentation + ' ' + window.WayfernDiagnosticsEnabled;"),
            "xx-Unknown settings window false");
}

TEST_F(BugReportWindowTest, DarkAppearanceFollowsTheDesktop) {
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  const auto shown = present();
  EXPECT_EQ(evaluate(shown.view, "return getComputedStyle(document.body).backgroundColor;"), "rgb(28, 28, 30)");
  screenshot("bug-report-window-dark.png");
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
  gtk_window_close(shown.window);
}

}  // namespace
}  // namespace wayfern
