// The file menu in a real window of the test's virtual display: shown at a point of the view (a
// screenshot of it on request), an item chosen with the keyboard through the X server (xdotool), and the choice
// checked at the stand-in application it started or on the clipboard.
#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include "app/conversation/desktop_services/file_menu/conversation_file_menu_presentation.hpp"
#include "app/conversation/desktop_services/display_tests/main_context_run.hpp"
#include "app/conversation/desktop_services/display_tests/stand_in_desktop.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/testing/screen_picture.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using testing::StandInDesktop;
using MenuFailure = MacOSConversationLocalFileAccessFailure;
using MenuDisposition = MacOSConversationLocalFileOpenDisposition;

const ConversationFileMenuTitles kTitles{"Open", "Open With", "Default", "Reveal in Finder", "Copy Path"};

class FileMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StandInDesktop::shared();
    gtk_init();
    file_ = directory_.path() / "notes" / "plan.txt";
    foundation::testing::writeTestFile(file_, "plan");
    window_ = gtk_window_new();
    view_ = gtk_drawing_area_new();
    gtk_widget_set_size_request(view_, 640, 480);
    gtk_window_set_child(GTK_WINDOW(window_), view_);
    gtk_window_present(GTK_WINDOW(window_));
    runUntil([this] { return gtk_widget_get_mapped(view_) && gtk_widget_get_width(view_) > 0; });
  }
  void TearDown() override { gtk_window_destroy(GTK_WINDOW(window_)); }

  static void runUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
  }
  static void run(const std::string& program, std::vector<std::string> arguments) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    auto child = platform::ChildProcess::spawn(platform::ExecutableFile(program), arguments, environment);
    ASSERT_TRUE(child) << child.error().describe();
    const auto ended = child->waitForExit(kWaitLimit);
    ASSERT_TRUE(ended && *ended) << program << " did not end";
  }
  GtkWidget* shownPopover() const {
    for (GtkWidget* child = gtk_widget_get_first_child(view_); child; child = gtk_widget_get_next_sibling(child)) {
      if (GTK_IS_POPOVER_MENU(child) && gtk_widget_get_mapped(child)) return child;
    }
    return nullptr;
  }

  // Shows the menu, takes a screenshot once it is up, types `keys`, and answers what the menu ended in.
  std::expected<MenuDisposition, MenuFailure> choose(ConversationFileMenuRequest request, std::vector<std::string> keys,
                                                    const std::string& screenshot, std::function<bool()> isCurrent = [] { return true; }) {
    std::optional<std::expected<MenuDisposition, MenuFailure>> outcome;
    boost::asio::co_spawn(GLibMainContextExecutor{},
                          presentConversationFileMenu(std::move(request), view_, {&opener_, nullptr}, std::move(isCurrent)),
                          [&](std::exception_ptr, std::expected<MenuDisposition, MenuFailure> ended) { outcome = ended; });
    runUntil([&] { return shownPopover() != nullptr || outcome.has_value(); });
    EXPECT_NE(shownPopover(), nullptr);
    // Drawn, and its opening animation over, before the picture is taken.
    const auto drawn = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    runUntil([&] { return std::chrono::steady_clock::now() >= drawn; });
    // For a person looking at the menu: CT_TEST_SCREENSHOTS names the folder the pictures go to.
    if (const char* pictures = std::getenv("CT_TEST_SCREENSHOTS")) {
      EXPECT_TRUE(platform::testing::saveScreenPicture(std::filesystem::path(pictures) / screenshot));
    }
    keys.insert(keys.begin(), {"key", "--delay", "80"});
    run("/usr/bin/xdotool", keys);
    runUntil([&] { return outcome.has_value(); });
    if (!outcome) return std::unexpected(MenuFailure{MenuFailure::Case::invalidPath, std::nullopt});
    return *outcome;
  }

  foundation::testing::TemporaryDirectory directory_;
  std::filesystem::path file_;
  GtkWidget* window_ = nullptr;
  GtkWidget* view_ = nullptr;
  MacOSConversationFileMenu opener_{MacOSConversationLocalFileAccess{}};
};

TEST_F(FileMenuTest, AnOpenWithMenuListsTheDefaultFirstAndOpensTheChosenEditorAtTheLine) {
  auto& desktop = StandInDesktop::shared();
  desktop.forgetReport(StandInDesktop::kCodeEditor);
  const auto chosen = choose({file_.string(), 12, 7, true, 100, 80, kTitles}, {"Down", "Return"}, "file-menu-open-with.png");
  EXPECT_EQ(chosen, MenuDisposition::openedWithSelectedApplication);
  EXPECT_EQ(desktop.awaitReport(StandInDesktop::kCodeEditor), "vscode://file" + file_.string() + ":12:7\nend\n");
}

TEST_F(FileMenuTest, CopyPathCopiesThePathAsGivenAndEscapeDismisses) {
  const std::string asGiven = (directory_.path() / "notes" / ".." / "notes" / "plan.txt").string();
  EXPECT_EQ(choose({asGiven, std::nullopt, std::nullopt, false, 20, 20, kTitles}, {"Escape"}, "file-menu-dismissed.png",
                   [] { return false; }),
            MenuDisposition::menuDismissed);
  // A choice made after the asking document went away is not carried out.
  EXPECT_EQ(choose({asGiven, std::nullopt, std::nullopt, false, 20, 20, kTitles}, {"Up", "Return"}, "file-menu-stale.png",
                   [] { return false; }),
            std::unexpected(MenuFailure{MenuFailure::Case::invalidMenuRequest, std::nullopt}));
  // A file that is gone keeps its menu with Open and Reveal disabled: Copy Path, the one item to
  // choose and so the one selected, still copies.
  EXPECT_EQ(choose({(directory_.path() / "gone.txt").string(), std::nullopt, std::nullopt, false, 20, 20, kTitles},
                   {"Return"}, "file-menu-missing.png"),
            MenuDisposition::copiedPath);
  EXPECT_EQ(choose({asGiven, std::nullopt, std::nullopt, false, 20, 20, kTitles}, {"Up", "Return"}, "file-menu.png"),
            MenuDisposition::copiedPath);
  std::optional<std::string> copied;
  gdk_clipboard_read_text_async(gtk_widget_get_clipboard(view_), nullptr,
                                [](GObject* source, GAsyncResult* result, gpointer data) {
                                  char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, nullptr);
                                  *static_cast<std::optional<std::string>*>(data) = text ? text : "";
                                  g_free(text);
                                },
                                &copied);
  runUntil([&] { return copied.has_value(); });
  EXPECT_EQ(copied, asGiven);
}

TEST_F(FileMenuTest, APointOutsideTheViewIsRefusedAndTheEdgeAccepted) {
  const auto outside = testing::runOnMainContext(
      presentConversationFileMenu({file_.string(), std::nullopt, std::nullopt, false, 641, 10, kTitles}, view_, {&opener_, nullptr},
                                  [] { return true; }));
  ASSERT_TRUE(outside);
  EXPECT_EQ(*outside, std::unexpected(MenuFailure{MenuFailure::Case::invalidMenuRequest, std::nullopt}));
  EXPECT_EQ(choose({file_.string(), std::nullopt, std::nullopt, false, 640, 480, kTitles}, {"Escape"}, "file-menu-edge.png"),
            MenuDisposition::menuDismissed);
}

}  // namespace
}  // namespace wayfern
