// Information blocks opened in preview windows of their own: the page receives its globals, asks for
// the files the block names through the answering handler, and the default application of the file's
// type (a recorder of the test's own data folder) receives the file.
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <webkit/webkit.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/conversation/information_block_preview/conversation_information_block_preview_presenter.hpp"
#include "app/conversation/information_block_preview/conversation_information_block_file_menu.hpp"
#include "app/conversation/page_bridge/archive/testing/conversation_web_bundle_fixture.hpp"
#include "app/conversation/page_bridge/web_view/conversation_page_call.hpp"
#include "app/conversation/page_bridge/web_view/testing/page_call_wait.hpp"
#include "app/conversation/page_bridge/web_view/testing/web_view_test_support.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/desktop/testing/screen_picture.hpp"

namespace wayfern {
namespace {

using testing::runMainLoopUntil;

// Shows the block the globals carry, as the conversation page's preview mode would.
constexpr const char* kPreviewPageHTML = R"(<!doctype html>
<html><head><meta charset="utf-8">
<style>body { font: 18px sans-serif; margin: 24px; } h1 { font-size: 26px; } code { background: #eee; }</style>
<script src="WayfernConversation.js"></script>
</head><body><h1 id="title"></h1><pre id="markdown"></pre><p>See <a id="file" href="#">notes.txt</a></p></body></html>)";

constexpr const char* kPreviewPageScript = R"(
window.addEventListener('DOMContentLoaded', () => {
  const block = window.WayfernInformationBlockPreview;
  document.getElementById('title').textContent = block.title;
  document.getElementById('markdown').textContent = block.markdown;
});
)";

// Posts a file request from the page and gives its answer's members (which reach the page in no fixed
// order), or "error:<text>".
constexpr const char* kPostFileRequest = R"(
const body = JSON.parse(request);
try {
  const answer = await window.webkit.messageHandlers.wayfernInformationBlockFile.postMessage(body);
  return `opened=${answer.opened} disposition=${answer.disposition} members=${Object.keys(answer).length}`;
} catch (error) {
  return 'error:' + error.message;
}
)";

// The previews' own file menu with English titles; Reveal finds no file manager.
std::shared_ptr<ConversationInformationBlockFileMenu> previewFileMenu() {
  return std::make_shared<ConversationInformationBlockFileMenu>(ConversationInformationBlockFileMenu::Services{
      [](WayfernLanguage) { return ConversationFileMenuTitles{"Open", "Open With", "Default", "Reveal in Files", "Copy Path"}; },
      [](std::filesystem::path) -> boost::asio::awaitable<bool> { co_return false; }});
}

// Opens files as the previews do, but records which file each menu asks about and answers as the
// person did (dismissing the menu).
class RecordingFileMenu final : public ConversationInformationBlockFileOpening {
 public:
  boost::asio::awaitable<std::expected<std::string, std::string>> openWithApplication(
      const MacOSConversationLocalFileAccess& files, std::string path, std::optional<std::int32_t> line,
      std::optional<std::int32_t> column) override {
    co_return co_await files_->openWithApplication(files, std::move(path), line, column);
  }
  boost::asio::awaitable<std::expected<std::string, std::string>> presentMenu(
      const MacOSConversationLocalFileAccess&, ConversationInformationBlockFileMenuRequest request) override {
    menus.push_back(request);
    co_return std::string("menuDismissed");
  }
  std::vector<ConversationInformationBlockFileMenuRequest> menus;

 private:
  std::shared_ptr<ConversationInformationBlockFileMenu> files_ = previewFileMenu();
};

class InformationBlockPreviewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The default application of plain text, from a data folder of the test's own, read at the first lookup.
    data_ = new foundation::testing::TemporaryDirectory();
    const auto applications = data_->path() / "applications";
    const auto recorder = data_->path() / "recorder.sh";
    // The log appears whole: the shell would make it before it writes to it.
    const auto log = (data_->path() / "opened.log").string();
    foundation::testing::writeTestFile(recorder, "#!/bin/sh\necho \"$@\" > '" + log + ".part' && mv '" + log + ".part' '" + log + "'\n");
    ::chmod(recorder.c_str(), 0700);
    foundation::testing::writeTestFile(applications / "recorder.desktop",
                                       "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + recorder.string() +
                                           " %f\nMimeType=text/plain;\n");
    foundation::testing::writeTestFile(applications / "mimeapps.list", "[Default Applications]\ntext/plain=recorder.desktop\n");
    ::setenv("XDG_DATA_HOME", data_->path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", data_->path().c_str(), 1);
    testing::startGtkOnce();
  }
  static void TearDownTestSuite() {
    delete data_;
    data_ = nullptr;
  }

  void SetUp() override {
    const auto resources = directory_.path() / "Resources";
    foundation::testing::writeTestFile(resources / "WayfernConversation.html", kPreviewPageHTML);
    foundation::testing::writeTestFile(resources / "WayfernConversation.js", kPreviewPageScript);
    testing::writeConversationWebChunks(resources, testing::ConversationWebChunks{});
    foundation::testing::writeTestFile(notes(), "the notes");
    presenter_ = std::make_unique<ConversationInformationBlockPreviewPresenter>(resources, menu_);
  }

  std::filesystem::path notes() const { return directory_.path() / "notes.txt"; }

  // A new preview's view once its page shows the block.
  WebKitWebView* present(const std::string& title, const std::string& language = "en") {
    const std::size_t before = presenter_->openViews().size();
    EXPECT_TRUE(presenter_->present({title, "- first step\n- second step", {}}, language));
    EXPECT_EQ(presenter_->openViews().size(), before + 1);
    WebKitWebView* view = presenter_->openViews().back();
    EXPECT_TRUE(runMainLoopUntil([&] { return gtk_widget_get_visible(GTK_WIDGET(view)); }));
    EXPECT_EQ(evaluate(view, "return document.getElementById('title').textContent;"), title);
    return view;
  }

  std::string evaluate(WebKitWebView* view, const std::string& body, ConversationPageCallArguments arguments = {}) {
    const auto outcome = testing::awaitPageCall(view, body, arguments);
    EXPECT_TRUE(outcome.has_value()) << "the page never answered";
    if (!outcome || outcome->kind == ConversationPageCallOutcome::Kind::failed) return "(failed)";
    return outcome->text.value_or("(no text)");
  }

  // The file menu shown over `view`, if one is.
  static GtkWidget* shownMenu(WebKitWebView* view) {
    for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(view)); child; child = gtk_widget_get_next_sibling(child)) {
      if (GTK_IS_POPOVER_MENU(child) && gtk_widget_get_mapped(child)) return child;
    }
    return nullptr;
  }

  std::string fileRequest(WebKitWebView* view, const foundation::JsonObject& body) {
    return evaluate(view, kPostFileRequest, {{"request", *foundation::writeJson(body)}});
  }

  static foundation::testing::TemporaryDirectory* data_;
  foundation::testing::TemporaryDirectory directory_;
  std::shared_ptr<RecordingFileMenu> menu_ = std::make_shared<RecordingFileMenu>();
  std::unique_ptr<ConversationInformationBlockPreviewPresenter> presenter_;
};

foundation::testing::TemporaryDirectory* InformationBlockPreviewTest::data_ = nullptr;

TEST_F(InformationBlockPreviewTest, AFileTheBlockNamesOpensWithItsDefaultApplication) {
  WebKitWebView* view = present("Release checklist");
  const std::string generation = *presenter_->generationOf(view);
  EXPECT_EQ(evaluate(view, "return [window.WayfernDocumentGeneration, window.WayfernLanguage, "
                           "String(window.WayfernDiagnosticsEnabled)].join(' ');"),
            generation + " en false");
  if (const char* folder = std::getenv("CT_SCREENSHOT_DIR")) {
    testing::runMainLoopFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(platform::testing::saveScreenPicture(std::filesystem::path(folder) / "information-block-preview.png"));
  }
  EXPECT_EQ(fileRequest(view, {{"generation", generation}, {"path", notes().string() + ":12"}, {"line", 12}}),
            "opened=true disposition=openedWithDefaultApplication members=2");
  const auto log = data_->path() / "opened.log";
  ASSERT_TRUE(runMainLoopUntil([&] { return std::filesystem::exists(log); }));
  EXPECT_EQ(foundation::readRegularFile(log, 4096).value().bytes, notes().string() + "\n");
  EXPECT_EQ(fileRequest(view, {{"generation", generation}, {"path", (directory_.path() / "missing.txt").string()}}),
            "error:localFileOpenFailed");
}

TEST_F(InformationBlockPreviewTest, RequestsAreCheckedAgainstTheWindowTheyCameFrom) {
  WebKitWebView* first = present("First block");
  WebKitWebView* second = present("Second block");
  const std::string firstGeneration = *presenter_->generationOf(first);
  const std::string secondGeneration = *presenter_->generationOf(second);
  EXPECT_NE(firstGeneration, secondGeneration);
  const std::string path = notes().string();
  const struct {
    foundation::JsonObject body;
    std::string answer;
  } cases[] = {
      {{{"generation", firstGeneration}, {"path", path}}, "error:invalidLocalFileOpenRequest"},  // another window's
      {{{"generation", secondGeneration}}, "error:invalidLocalFileOpenRequest"},
      {{{"generation", secondGeneration}, {"path", path}, {"line", "3"}}, "error:invalidLocalFileOpenRequest"},
      {{{"generation", secondGeneration}, {"path", path}, {"line", 0}}, "error:localFileOpenFailed"},
      {{{"generation", secondGeneration}, {"path", path}, {"column", 2}}, "error:localFileOpenFailed"},
      {{{"generation", secondGeneration}, {"path", path}, {"action", "reveal"}}, "error:localFileOpenFailed"},
      {{{"generation", secondGeneration}, {"path", path}, {"action", "menu"}, {"clientX", 10}}, "error:localFileOpenFailed"},
      {{{"generation", secondGeneration}, {"path", path}, {"line", 2147483647}, {"action", "openWith"}, {"clientX", 10}, {"clientY", 20}},
       "opened=false disposition=menuDismissed members=2"},
  };
  for (const auto& [body, answer] : cases) EXPECT_EQ(fileRequest(second, body), answer) << *foundation::writeJson(body);
  ASSERT_EQ(menu_->menus.size(), 1u);
  EXPECT_TRUE(menu_->menus[0].openWithOnly);
  EXPECT_EQ(menu_->menus[0].line, 2147483647);
  EXPECT_TRUE(menu_->menus[0].isCurrent());

  // 65,536 bytes of request are served, one more is refused.
  const auto padded = [&](std::size_t total) {
    foundation::JsonObject body{{"generation", secondGeneration}, {"path", path}, {"action", "menu"}, {"clientX", 1}, {"clientY", 1}, {"pad", ""}};
    const std::size_t bare = foundation::writeJson(body)->size();
    body["pad"] = std::string(total - bare, 'x');
    return body;
  };
  EXPECT_EQ(fileRequest(second, padded(65'536)), "opened=false disposition=menuDismissed members=2");
  EXPECT_EQ(fileRequest(second, padded(65'537)), "error:invalidLocalFileOpenRequest");

  // Closing one window leaves the other working; a menu of the closed one is no longer current.
  gtk_window_destroy(GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(second))));
  testing::runMainLoopFor(std::chrono::milliseconds(100));
  EXPECT_EQ(presenter_->openViews(), std::vector<WebKitWebView*>{first});
  EXPECT_FALSE(menu_->menus[0].isCurrent());
  EXPECT_EQ(fileRequest(first, {{"generation", firstGeneration}, {"path", path}, {"action", "menu"}, {"clientX", 5}, {"clientY", 5}}),
            "opened=false disposition=menuDismissed members=2");
}

// The menu a preview's page asks for is the file's own menu over the preview's view; Escape dismisses it.
TEST_F(InformationBlockPreviewTest, AMenuRequestShowsTheFilesMenuOverThePreview) {
  presenter_ = std::make_unique<ConversationInformationBlockPreviewPresenter>(directory_.path() / "Resources", previewFileMenu());
  WebKitWebView* view = present("Menu block");
  const std::string generation = *presenter_->generationOf(view);
  // The menu's point must lie in the view, which has its size only once the window is laid out.
  ASSERT_TRUE(runMainLoopUntil([&] {
    return gtk_widget_get_width(GTK_WIDGET(view)) > 120 && gtk_widget_get_height(GTK_WIDGET(view)) > 90;
  }));
  const foundation::JsonObject body{{"generation", generation}, {"path", notes().string()}, {"action", "menu"},
                                    {"clientX", 120}, {"clientY", 90}};
  const auto outcome = testing::startPageCall(view, kPostFileRequest, {{"request", *foundation::writeJson(body)}});
  // A popover whose pointer grab the X server refuses (a loaded machine) closes at once, dismissed.
  ASSERT_TRUE(runMainLoopUntil([&] { return shownMenu(view) != nullptr || outcome->has_value(); }));
  if (!*outcome) {
    testing::runMainLoopFor(std::chrono::milliseconds(500));
    if (const char* folder = std::getenv("CT_SCREENSHOT_DIR")) {
      EXPECT_TRUE(platform::testing::saveScreenPicture(std::filesystem::path(folder) / "information-block-preview-menu.png"));
    }
    std::system("/usr/bin/xdotool key Escape");
  }
  ASSERT_TRUE(runMainLoopUntil([&] { return outcome->has_value(); }));
  EXPECT_EQ((*outcome)->text.value_or(""), "opened=false disposition=menuDismissed members=2");
}

// Our page in its preview mode: the block alone, its image, and its local-file link, which a click opens
// with the file's application and whose context menu asks for the file's menu. A program of its own: the
// page's scheme serves the folder of the first preview a process makes.
using InformationBlockPreviewPageTest = InformationBlockPreviewTest;

TEST_F(InformationBlockPreviewPageTest, OurPageShowsTheBlockAloneAndOpensTheFilesItNames) {
  presenter_ = std::make_unique<ConversationInformationBlockPreviewPresenter>(
      foundation::testing::buildPath("CT_CONVERSATION_PAGE_RESOURCES"), menu_);
  const std::string picture =
      "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGPQz48DIgYIBQAa4gPx4AkbgQAAAABJRU5ErkJggg==";
  ASSERT_TRUE(presenter_->present({"Release checklist", "Read [the notes](" + notes().string() + ") first.\n\n- build\n- ship",
                                   {picture}},
                                  "en"));
  WebKitWebView* view = presenter_->openViews().back();
  ASSERT_TRUE(runMainLoopUntil([&] { return gtk_widget_get_visible(GTK_WIDGET(view)); }));
  const std::string shown =
      "const link = document.querySelector('.preview .local-file-link');"
      "const image = document.querySelector('.preview-image');"
      "return [document.querySelector('.preview-title')?.textContent, document.querySelectorAll('.preview li').length,"
      "        link?.dataset.localPath, image?.complete && image.naturalWidth, document.querySelector('.composer') === null].join('|');";
  std::string rendered;
  runMainLoopUntil([&] {
    rendered = evaluate(view, shown);
    return rendered.starts_with("Release checklist|");
  });
  EXPECT_EQ(rendered, "Release checklist|2|" + notes().string() + "|2|true")
      << evaluate(view, "return [typeof window.WayfernInformationBlockPreview, document.documentElement.dataset.pageLoadFailed,"
                        " document.body.innerHTML.slice(0, 400)].join(' ## ');");
  if (const char* folder = std::getenv("CT_SCREENSHOT_DIR")) {
    testing::runMainLoopFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(platform::testing::saveScreenPicture(std::filesystem::path(folder) / "information-block-preview-page.png"));
  }

  const auto log = data_->path() / "opened.log";
  std::filesystem::remove(log);
  evaluate(view, "document.querySelector('.local-file-link').click(); return 'clicked';");
  ASSERT_TRUE(runMainLoopUntil([&] { return std::filesystem::exists(log); }));
  EXPECT_EQ(foundation::readRegularFile(log, 4096).value().bytes, notes().string() + "\n");

  evaluate(view, "const link = document.querySelector('.local-file-link'); const box = link.getBoundingClientRect();"
                 "link.dispatchEvent(new MouseEvent('contextmenu', {bubbles: true, cancelable: true,"
                 "  clientX: box.left + 4, clientY: box.top + 4})); return 'asked';");
  ASSERT_TRUE(runMainLoopUntil([&] { return menu_->menus.size() == 1; }));
  EXPECT_EQ(menu_->menus[0].path, notes().string());
  EXPECT_FALSE(menu_->menus[0].openWithOnly);
  EXPECT_GT(menu_->menus[0].x, 0);
  EXPECT_TRUE(menu_->menus[0].isCurrent());
  testing::runMainLoopFor(std::chrono::milliseconds(100));
  EXPECT_EQ(evaluate(view, "return document.querySelector('.preview-status').textContent;"), "");
}

TEST_F(InformationBlockPreviewTest, ArabicAndHebrewPreviewsRunRightToLeftAndAnUnknownCodeStaysAsGiven) {
  WebKitWebView* arabic = present("Arabic", "ar");
  EXPECT_EQ(gtk_widget_get_direction(GTK_WIDGET(arabic)), GTK_TEXT_DIR_RTL);
  WebKitWebView* hebrew = present("Hebrew", "he");
  EXPECT_EQ(gtk_widget_get_direction(GTK_WIDGET(hebrew)), GTK_TEXT_DIR_RTL);
  WebKitWebView* unknown = present("Unknown", "xx");
  EXPECT_EQ(gtk_widget_get_direction(GTK_WIDGET(unknown)), GTK_TEXT_DIR_LTR);
  EXPECT_EQ(evaluate(unknown, "return window.WayfernLanguage;"), "xx");
  // The window is titled with the block's title and sized as a document window.
  GtkWindow* window = GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(unknown)));
  EXPECT_STREQ(gtk_window_get_title(window), "Unknown");
  int width = 0, height = 0;
  gtk_window_get_default_size(window, &width, &height);
  EXPECT_EQ(width, ConversationInformationBlockPreviewPresenter::kWindowWidth);
  EXPECT_EQ(height, ConversationInformationBlockPreviewPresenter::kWindowHeight);
}

}  // namespace
}  // namespace wayfern
