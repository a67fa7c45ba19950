// A right click on a link of a conversation page opens the application's link menu; its items are
// chosen with X input as a person would. The copied link is read back by another program from the X
// clipboard; the downloaded file comes from the loopback HTTPS stand-in and is handed to the revealer.
#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <unistd.h>
#include <webkit/webkit.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/conversation/desktop_services/links/macos_conversation_link_clipboard_writer.hpp"
#include "app/conversation/desktop_services/links/macos_conversation_link_downloader.hpp"
#include "app/conversation/page_bridge/archive/testing/conversation_web_bundle_fixture.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_item.hpp"
#include "app/conversation/page_bridge/web_view/testing/web_view_test_support.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/testing/screen_picture.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using testing::runMainLoopUntil;

constexpr const char* kLinkPageHTML = R"(<!doctype html>
<html><head><meta charset="utf-8">
<style>body { font: 28px sans-serif; margin: 0; } a { position: absolute; left: 120px; }</style>
<script src="WayfernConversation.js"></script>
</head><body>
<p style="margin: 40px">The quarterly figures are in the report below.</p>
<a id="link" style="top: 140px" href="https://corvane-talvo.invalid/files/42">Quarterly report</a>
<a id="missing" style="top: 240px" href="https://corvane-talvo.invalid/missing">Last year's report</a>
</body></html>)";

// As the conversation page does: a link's context menu becomes the "linkContextMenu" message.
constexpr const char* kLinkPageScript = R"(
const post = (message) => window.webkit.messageHandlers.wayfernConversation.postMessage(message);
document.addEventListener('contextmenu', (event) => {
  const link = event.target.closest && event.target.closest('a[href]');
  if (!link) return;
  event.preventDefault();
  post({kind: 'linkContextMenu', generation: window.WayfernDocumentGeneration, url: link.href,
        clientX: Math.max(0, event.clientX), clientY: Math.max(0, event.clientY)});
});
window.addEventListener('load', () => post({kind: 'documentReady'}));
)";

class RecordingRevealer final : public ConversationFinderRevealing {
 public:
  boost::asio::awaitable<std::expected<void, ConversationFinderRevealFailure>> reveal(std::filesystem::path file) override {
    revealed.push_back(std::move(file));
    co_return std::expected<void, ConversationFinderRevealFailure>{};
  }
  std::vector<std::filesystem::path> revealed;
};

class NoBrowser final : public ConversationExternalURLOpening {
 public:
  std::expected<void, ConversationExternalURLOpenFailure> open(const ConversationExternalURLRequest& request) override {
    opened.push_back(request.url);
    return {};
  }
  std::vector<std::string> opened;
};

// What another program of the display (the desktop target) reads from the X clipboard. The main loop
// goes on meanwhile, since this process serves the clipboard it reads.
std::string clipboardSeenByAnotherProgram() {
  // The test's own display, which xvfb-run gives with its authority file.
  std::vector<std::string> environment{"GDK_BACKEND=x11", "GTK_A11Y=none"};
  for (const char* name : {"DISPLAY", "XAUTHORITY", "HOME"}) {
    if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
  }
  auto child = platform::ChildProcess::spawn(
      platform::ExecutableFile(foundation::testing::buildPath("STAND_IN_DESKTOP_TARGET_PATH")), {}, environment);
  if (!child) return "the desktop target did not start: " + child.error().describe();
  const std::string command = "clipboard-text\n";
  if (::write(child->standardInput(), command.data(), command.size()) != static_cast<ssize_t>(command.size())) {
    return "the desktop target takes no commands";
  }
  foundation::testing::PipeReader output(child->standardOutput());
  const auto answered = [&] {
    pollfd descriptor{child->standardOutput(), POLLIN, 0};
    return ::poll(&descriptor, 1, 0) > 0;
  };
  for (int line = 0; line < 2; ++line) {
    // The "ready" line and the answer may arrive together.
    if (line == 0 && !runMainLoopUntil(answered)) return "the desktop target did not answer";
    auto answer = output.readLine(std::chrono::milliseconds(line == 0 ? 5000 : 1));
    while (!answer && line == 1 && runMainLoopUntil(answered, kWaitLimit)) {
      answer = output.readLine(std::chrono::seconds(1));
    }
    if (!answer) {
      foundation::testing::PipeReader errors(child->standardError());
      return "the desktop target ended without answering: " + errors.readBytes(4096, std::chrono::milliseconds(200));
    }
    if (!answer->starts_with("ready")) return *answer;
  }
  return "no answer";
}

void xdotool(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{"/usr/bin/xdotool"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::string line;
  for (const auto& word : command) line += word + " ";
  ASSERT_EQ(std::system(line.c_str()), 0) << line;
}

// The label widget of the open link menu whose text is `title`.
GtkWidget* findLabel(GtkWidget* widget, const std::string& title) {
  if (GTK_IS_LABEL(widget) && title == gtk_label_get_text(GTK_LABEL(widget))) return widget;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    if (GtkWidget* found = findLabel(child, title)) return found;
  }
  return nullptr;
}

class LinkMenuDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::startGtkOnce();
    const auto resources = directory_.path() / "Resources";
    foundation::testing::writeTestFile(resources / "WayfernConversation.html", kLinkPageHTML);
    foundation::testing::writeTestFile(resources / "WayfernConversation.js", kLinkPageScript);
    testing::writeConversationWebChunks(resources, testing::ConversationWebChunks{});
    server_ = std::make_unique<stand_ins::LoopbackHttpsServer>(stand_ins::testServerIdentity(), [](const stand_ins::StandInRequest& request) {
      if (request.target == "/missing") return stand_ins::StandInResponse{.status = 404, .body = "gone"};
      return stand_ins::StandInResponse{.headers = {{"Content-Disposition", "attachment; filename=\"Quarterly report.pdf\""}},
                                        .body = "%PDF-1.7 quarterly"};
    });
    std::filesystem::create_directory(downloads());
    auto session = MacOSConversationLinkDownloader::defaultSession();
    session.trust.certificateAuthorityFile = stand_ins::testCaCertificate();
    session.connectTo = {"corvane-talvo.invalid:443:127.0.0.1:" + std::to_string(server_->port())};

    ConversationWebItem::Dependencies dependencies{resources, std::nullopt, std::nullopt, [] { return WayfernLanguage::english; },
                                                   browser_, nullptr};
    dependencies.linkDownloader = std::make_shared<MacOSConversationLinkDownloader>(clock_, session, downloads());
    dependencies.finderRevealer = revealer_;
    dependencies.startMainTask = [](boost::asio::awaitable<void> task) {
      foundation::spawnTask(GLibMainContextExecutor{}, std::move(task), "test link download");
    };
    item_ = ConversationWebItem::make(std::move(dependencies));
    item_->setLinkContextMenuTitles([](WayfernLanguage) {
      return ConversationLinkContextMenuTitles{"Open in Default Browser", "Copy Link", "Download Linked File"};
    });
    bool ready = false;
    item_->setBridgeMessageHandler([&ready, this](const foundation::Json& body) {
      const std::string* kind = body.findString("kind");
      if (kind && *kind == "documentReady") ready = true;
      if (kind && *kind == "linkContextMenu") item_->handleLinkContextMenuMessage(body);
    });
    view_ = item_->makeWebView();
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(window_, "Link menu");
    gtk_window_set_default_size(window_, 800, 500);
    gtk_window_set_child(window_, GTK_WIDGET(view_));
    gtk_window_present(window_);
    ASSERT_TRUE(runMainLoopUntil([&] { return ready && item_->hasCommittedDocument(); }));
    item_->revealDocument();
    testing::runMainLoopFor(std::chrono::milliseconds(300));
  }

  void TearDown() override {
    if (view_ != nullptr) item_->dismantleWebView(view_);
    if (window_ != nullptr) gtk_window_destroy(window_);
    testing::runMainLoopFor(std::chrono::milliseconds(100));
  }

  std::filesystem::path downloads() const { return directory_.path() / "Downloads"; }
  std::string windowID() const {
    return std::to_string(gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window_))));
  }

  // A right click on a link (the first by default), as a person makes it; true once the menu is open.
  bool rightClickTheLink(const std::string& y = "160") {
    xdotool({"mousemove", "--window", windowID(), "180", y, "click", "3"});
    return runMainLoopUntil([&] { return isConversationLinkContextMenuPresented(view_); });
  }

  // Clicks the open menu's item with this title.
  void choose(const std::string& title) {
    GtkWidget* popover = nullptr;
    for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(view_)); child; child = gtk_widget_get_next_sibling(child)) {
      if (GTK_IS_POPOVER(child)) popover = child;
    }
    ASSERT_NE(popover, nullptr);
    GtkWidget* label = nullptr;
    // The menu lays its items out once it is mapped.
    ASSERT_TRUE(runMainLoopUntil([&] {
      label = findLabel(popover, title);
      return label != nullptr && gtk_widget_get_mapped(label) && gtk_widget_get_width(label) > 0;
    })) << title;
    graphene_point_t centre{};
    const graphene_point_t origin{static_cast<float>(gtk_widget_get_width(label)) / 2,
                                  static_cast<float>(gtk_widget_get_height(label)) / 2};
    ASSERT_TRUE(gtk_widget_compute_point(label, popover, &origin, &centre));
    double dx = 0, dy = 0;
    gtk_native_get_surface_transform(GTK_NATIVE(popover), &dx, &dy);
    const auto popoverWindow = std::to_string(gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(popover))));
    // The pointer enters the item first, as a person's does, then clicks it.
    xdotool({"mousemove", "--window", popoverWindow, std::to_string(static_cast<int>(centre.x + dx)),
             std::to_string(static_cast<int>(centre.y + dy))});
    testing::runMainLoopFor(std::chrono::milliseconds(200));
    xdotool({"click", "1"});
  }

  void screenshot(const std::string& name) {
    const char* folder = std::getenv("CT_SCREENSHOT_DIR");
    if (folder == nullptr) return;
    testing::runMainLoopFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(platform::testing::saveScreenPicture(std::filesystem::path(folder) / name));
  }

  foundation::SystemClock clock_;
  foundation::testing::TemporaryDirectory directory_;
  std::unique_ptr<stand_ins::LoopbackHttpsServer> server_;
  std::shared_ptr<NoBrowser> browser_ = std::make_shared<NoBrowser>();
  std::shared_ptr<RecordingRevealer> revealer_ = std::make_shared<RecordingRevealer>();
  std::shared_ptr<ConversationWebItem> item_;
  WebKitWebView* view_ = nullptr;
  GtkWindow* window_ = nullptr;
};

TEST_F(LinkMenuDesktopTest, CopyLinkPutsTheCheckedLinkOnTheXClipboard) {
  ASSERT_TRUE(rightClickTheLink());
  screenshot("link-menu-open.png");
  choose("Copy Link");
  ASSERT_TRUE(runMainLoopUntil([&] { return !isConversationLinkContextMenuPresented(view_); }));
  EXPECT_FALSE(item_->lastFailure().has_value());
  EXPECT_EQ(clipboardSeenByAnotherProgram(), "ok clipboard https://corvane-talvo.invalid/files/42");
  EXPECT_TRUE(browser_->opened.empty());
}

TEST_F(LinkMenuDesktopTest, DownloadLinkedFileStoresItAndShowsItInTheFileManager) {
  ASSERT_TRUE(rightClickTheLink());
  choose("Download Linked File");
  ASSERT_TRUE(runMainLoopUntil([&] { return !revealer_->revealed.empty(); }));
  const auto stored = downloads() / "Quarterly report.pdf";
  EXPECT_EQ(revealer_->revealed, std::vector<std::filesystem::path>{stored});
  EXPECT_EQ(foundation::readRegularFile(stored, 1024).value().bytes, "%PDF-1.7 quarterly");
  EXPECT_FALSE(item_->lastFailure().has_value());

  // A link the server no longer has stores nothing and says so.
  ASSERT_TRUE(rightClickTheLink("260"));
  choose("Download Linked File");
  ASSERT_TRUE(runMainLoopUntil([&] { return item_->lastFailure().has_value(); }));
  EXPECT_EQ(item_->lastFailure()->code(), "linkDownloadFailed");
  EXPECT_EQ(revealer_->revealed.size(), 1u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(downloads()), std::filesystem::directory_iterator()), 1);

  // Opening it goes to the browser; a click elsewhere than on a link shows no menu.
  ASSERT_TRUE(rightClickTheLink());
  choose("Open in Default Browser");
  ASSERT_TRUE(runMainLoopUntil([&] { return !browser_->opened.empty(); }));
  EXPECT_EQ(browser_->opened, std::vector<std::string>{"https://corvane-talvo.invalid/files/42"});
  xdotool({"mousemove", "--window", windowID(), "600", "400", "click", "3"});
  testing::runMainLoopFor(std::chrono::milliseconds(500));
  EXPECT_FALSE(isConversationLinkContextMenuPresented(view_));
  for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(view_)); child; child = gtk_widget_get_next_sibling(child)) {
    EXPECT_FALSE(GTK_IS_POPOVER(child) && gtk_widget_get_visible(child)) << "the engine's own page menu is shown";
  }
  screenshot("link-menu-after-download.png");
}

TEST(LinkClipboardWriterTest, ARefusedLinkLeavesTheClipboardAsItWas) {
  testing::startGtkOnce();
  MacOSConversationLinkClipboardWriter writer;
  const ConversationExternalURLSource markdown{ConversationExternalURLSource::Markdown{}};
  ASSERT_TRUE(writer.write({markdown, "https://corvane-talvo.invalid/kept"}));
  const auto refused = writer.write({markdown, "https://user@corvane-talvo.invalid/secret"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (ConversationLinkClipboardWriteFailure{ConversationLinkClipboardWriteFailure::Case::externalURL,
                                                                    ConversationExternalURLOpenFailure::embeddedCredentials}));
  EXPECT_EQ(clipboardSeenByAnotherProgram(), "ok clipboard https://corvane-talvo.invalid/kept");
}

}  // namespace
}  // namespace wayfern
