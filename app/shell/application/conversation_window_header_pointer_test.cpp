// The conversation window's header buttons under the pointer, as a person uses them: the window in its
// chrome on the suite's desktop (Xvfb, openbox), a thread held in it over the real bus and the stand-in
// runtime, and each header button clicked with the pointer through XTest (xdotool), its effect checked.
#include <gdk/x11/gdkx.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/shell/application/testing/conversation_window_fixture.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/gtk/testing/widget_picture.hpp"

extern char** environ;

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

// Every report the page was asked to open, seen before the page takes it.
constexpr const char* kWatchReports =
    "window.announcedReports = 0;\n"
    "window.addEventListener('corvane-talvo-report-problem', () => { window.announcedReports += 1; }, {capture: true});\n"
    "return true;";

class ConversationWindowHeaderPointerTest : public testing::ConversationWindowFixture {
 protected:
  // A press and release of the first button at the widget's middle, through the X server's input.
  bool clickWithPointer(GtkWidget* widget) {
    graphene_rect_t bounds{};
    if (!gtk_widget_compute_bounds(widget, GTK_WIDGET(window_), &bounds)) return false;
    Display* display = gdk_x11_display_get_xdisplay(gtk_widget_get_display(GTK_WIDGET(window_)));
    const Window xid = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window_)));
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, xid, DefaultRootWindow(display), static_cast<int>(bounds.origin.x + bounds.size.width / 2),
                          static_cast<int>(bounds.origin.y + bounds.size.height / 2), &x, &y, &child);
    std::vector<std::string> environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) environment.emplace_back(*entry);
    auto xdotool = platform::ChildProcess::spawn(
        "/usr/bin/xdotool", {"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"}, environment);
    if (!xdotool) return false;
    std::optional<platform::ChildTermination> ended;
    testing::runMainLoopUntil([&] { return (ended = xdotool->waitForExit(0ms).value_or(std::nullopt)).has_value(); }, 30s);
    return ended && *ended == platform::ChildTermination{platform::ChildTermination::Kind::exited, 0};
  }
};

TEST_F(ConversationWindowHeaderPointerTest, EachHeaderButtonDoesWhatItSaysOnAPointerClick) {
  showWindow(true);
  startNewTask();
  type("Tidy the notes");
  ASSERT_EQ(agentAnswers(), "Hello from the stand-in runtime.");
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return historyLists("thread-1") && history_->selectedThreadID(); }, 60s));
  ASSERT_TRUE(call(kWatchReports).kind == ConversationPageCallOutcome::Kind::accepted);
  auto& header = conversationView_->headerBar();
  ASSERT_TRUE(testing::runMainLoopUntil([&] {
    return gtk_widget_get_mapped(header.iconButton()) && gtk_widget_get_sensitive(header.archiveButton()) &&
           gtk_widget_get_sensitive(header.reportButton());
  }, 30s)) << "the header offers Show Home, Report a Problem and Archive for the thread";
  // The window with its chrome: the title buttons over the header's end, beside Report a Problem and Archive.
  platform::testing::saveWidgetPicture(gtk_window_get_child(window_), "conversation-window-header.png");

  ASSERT_TRUE(clickWithPointer(header.iconButton()));
  EXPECT_TRUE(testing::runMainLoopUntil([&] { return homeOpenings_ == 1; }, kWaitLimit)) << "Show Home did not open the home window";

  ASSERT_TRUE(clickWithPointer(header.reportButton()));
  EXPECT_EQ(waitFor("window.announcedReports", [](const std::string& count) { return count != "0"; }), "1")
      << "Report a Problem opened no report on the page";

  ASSERT_TRUE(clickWithPointer(header.archiveButton()));
  EXPECT_TRUE(testing::runMainLoopUntil([&] { return conversationView_->archiveDialog() != nullptr; }, kWaitLimit))
      << "Archive asked for no confirmation";
  ASSERT_TRUE(retireAll());
}

}  // namespace
}  // namespace wayfern
