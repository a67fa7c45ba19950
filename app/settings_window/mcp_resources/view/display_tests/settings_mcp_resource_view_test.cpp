// The MCP resource sheet over the real extension settings handle, the bus and the stand-in runtime
// over real pipes, under a virtual display: loading, the contents in the order received (text as plain
// text, a blob such as an image only by its size), the 4 MiB total, a failure with Refresh, Close, and
// pictures in light, dark and right to left.
#include "app/settings_window/mcp_resources/view/settings_mcp_resource_sheet.hpp"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings_window/mcp_editor/testing/mcp_sheet_display_fixture.hpp"

namespace wayfern {
namespace {

using testing::settingsClick;
using testing::settingsFindLabel;
using Phase = SettingsMcpResourceViewer::Phase;

// A 1 × 1 PNG, as an image resource's blob.
constexpr std::string_view kPixelPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";
constexpr std::int64_t kPixelPngBytes = 70;

std::string resourceScenario(std::string_view resources, std::string_view contents) {
  return R"({"extensions": {"mcpServers": [)" + testing::mcpServerEntry("docs", resources) + R"(], "resources": )" +
         std::string(contents) + "}}";
}

class SettingsMcpResourceViewTest : public testing::McpSheetDisplayFixture {
 protected:
  void TearDown() override {
    sheet_.reset();
    McpSheetDisplayFixture::TearDown();
  }

  // Lists the servers (unless `listed` is false) and opens the sheet of docs' resource `index`.
  void open(std::string_view scenario, std::size_t index = 0, bool listed = true,
            WayfernLanguage language = WayfernLanguage::english) {
    startWith(scenario);
    runOnMain(handle_->refresh(false));
    AgentMcpServer server = handle_->mcpServers().at(0);
    const AgentMcpResource resource = server.resources.at(index);
    if (!listed) server.name = "gone";
    sheet_ = std::make_unique<SettingsMcpResourceSheet>(anchor(), handle_, server, resource, main_.get_executor(), language);
    ASSERT_TRUE(settingsRunUntilMapped());
  }
  bool settingsRunUntilMapped() {
    return testing::settingsRunUntil([&] { return gtk_widget_get_mapped(sheet_->window()); });
  }
  const SettingsMcpResourceView& view() const { return sheet_->view(); }
  Phase phase() const { return view().viewer()->phase(); }
  bool settledIn(Phase wanted) {
    return pumpUntil([&] { return phase() == wanted; });
  }
  void savePicture(const std::string& stem) {
    pumpFor(std::chrono::milliseconds(400));
    platform::testing::saveWidgetPicture(view().widget(), pictureName(stem));
  }
  static void collect(GtkWidget* widget, GType type, std::vector<GtkWidget*>& found) {
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type)) found.push_back(widget);
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
      collect(child, type, found);
    }
  }
  static std::vector<GtkWidget*> widgetsOf(GtkWidget* root, GType type) {
    std::vector<GtkWidget*> found;
    collect(root, type, found);
    return found;
  }

  std::unique_ptr<SettingsMcpResourceSheet> sheet_;
};

TEST_F(SettingsMcpResourceViewTest, TextAndImageContentsShowInTheOrderReceivedTextAsTextTheImageBySize) {
  open(resourceScenario(R"([{"uri": "file:///notes", "name": "notes"}])",
                        std::string(R"([{"server": "docs", "uri": "file:///notes", "contents": [
        {"uri": "file:///notes#1", "text": "<b>not bold</b> &amp; héllo", "mimeType": "text/html"},
        {"uri": "file:///notes#2", "blob": ")") + std::string(kPixelPng) + R"(", "mimeType": "image/png"}]}])"));
  EXPECT_EQ(phase(), Phase::loading);
  EXPECT_FALSE(widgetsOf(view().phaseArea(), GTK_TYPE_SPINNER).empty());
  EXPECT_NE(settingsFindLabel(view().phaseArea(), "Loading resource…"), nullptr);
  ASSERT_TRUE(settledIn(Phase::ready));
  pumpFor(std::chrono::milliseconds(150));

  GtkWidget* root = view().widget();
  EXPECT_NE(settingsFindLabel(root, "notes"), nullptr) << "without a title, the name";
  EXPECT_NE(settingsFindLabel(root, "file:///notes"), nullptr);
  EXPECT_NE(settingsFindLabel(root, "This content comes from an outside server. Do not trust it."), nullptr);
  const std::string text = "<b>not bold</b> &amp; héllo";
  const auto texts = widgetsOf(view().contentList(), GTK_TYPE_TEXT_VIEW);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(textViewText(texts[0]), text) << "as received, no markup taken";
  EXPECT_FALSE(gtk_text_view_get_editable(GTK_TEXT_VIEW(texts[0])));
  GtkWidget* first = settingsFindLabel(view().contentList(), "file:///notes#1");
  GtkWidget* second = settingsFindLabel(view().contentList(), "file:///notes#2");
  ASSERT_TRUE(first && second);
  EXPECT_LT(testing::settingsOrigin(first, root).y, testing::settingsOrigin(second, root).y) << "in the order received";
  EXPECT_NE(settingsFindLabel(view().contentList(), "text/html"), nullptr);
  EXPECT_NE(settingsFindLabel(view().contentList(), "image/png"), nullptr);
  EXPECT_NE(settingsFindLabel(view().contentList(), "Binary content, " + std::to_string(kPixelPngBytes) + " bytes"), nullptr);
  EXPECT_TRUE(widgetsOf(view().contentList(), GTK_TYPE_PICTURE).empty()) << "the image's bytes are never shown";
  const std::int64_t total = static_cast<std::int64_t>(text.size()) + kPixelPngBytes;
  EXPECT_EQ(gtk_label_get_text(GTK_LABEL(view().sizeCaption())), std::to_string(total) + " bytes");
  EXPECT_EQ(view().refreshButton(), nullptr) << "no refresh once the contents show";
}

TEST_F(SettingsMcpResourceViewTest, ContentsOfExactlyTheLimitShowWholeAndOneByteMoreFails) {
  const std::string scenario = resourceScenario(
      R"([{"uri": "file:///exact", "name": "exact"}, {"uri": "file:///over", "name": "over", "title": "Over the limit"}])",
      R"([{"server": "docs", "uri": "file:///exact", "contents": [{"uri": "file:///exact", "textBytes": 4194304}]},
          {"server": "docs", "uri": "file:///over", "contents": [{"uri": "file:///over", "textBytes": 4194305}]}])");
  open(scenario, 0);
  ASSERT_TRUE(settledIn(Phase::ready));
  pumpFor(std::chrono::milliseconds(150));
  const auto texts = widgetsOf(view().contentList(), GTK_TYPE_TEXT_VIEW);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(gtk_text_buffer_get_char_count(gtk_text_view_get_buffer(GTK_TEXT_VIEW(texts[0]))), 4194304) << "whole, in one text";
  EXPECT_EQ(gtk_label_get_text(GTK_LABEL(view().sizeCaption())), std::string("4,194,304 bytes")) << "grouped as English groups it";

  const AgentMcpServer server = handle_->mcpServers().at(0);
  sheet_ = std::make_unique<SettingsMcpResourceSheet>(anchor(), handle_, server, server.resources.at(1), main_.get_executor(),
                                                      WayfernLanguage::english);
  ASSERT_TRUE(settingsRunUntilMapped());
  EXPECT_NE(settingsFindLabel(view().widget(), "Over the limit"), nullptr);
  ASSERT_TRUE(settledIn(Phase::failed));
  EXPECT_NE(view().refreshButton(), nullptr);
}

TEST_F(SettingsMcpResourceViewTest, ManyEntriesAreBuiltAsTheyScrollIntoView) {
  std::string contents;
  for (int index = 0; index < 300; ++index) {
    contents += std::string(index ? "," : "") + R"({"uri": "file:///log#)" + std::to_string(index) + R"(", "text": "line )" +
                std::to_string(index) + R"("})";
  }
  open(resourceScenario(R"([{"uri": "file:///log", "name": "log"}])",
                        R"([{"server": "docs", "uri": "file:///log", "contents": [)" + contents + "]}]"));
  ASSERT_TRUE(settledIn(Phase::ready));
  pumpFor(std::chrono::milliseconds(300));
  const auto built = [&] { return widgetsOf(view().contentList(), GTK_TYPE_TEXT_VIEW).size(); };
  const std::size_t first = built();
  EXPECT_GT(first, 3u) << "a page and one more";
  EXPECT_LT(first, 60u) << "not all of them";
  EXPECT_NE(settingsFindLabel(view().contentList(), "file:///log#0"), nullptr);
  GtkAdjustment* scroll = gtk_scrolled_window_get_vadjustment(
      GTK_SCROLLED_WINDOW(gtk_widget_get_ancestor(view().contentList(), GTK_TYPE_SCROLLED_WINDOW)));
  while (built() < 300) {
    const std::size_t before = built();
    gtk_adjustment_set_value(scroll, gtk_adjustment_get_upper(scroll));
    ASSERT_TRUE(pumpUntil([&] { return built() > before; })) << "scrolled to the end of " << before;
  }
  EXPECT_NE(settingsFindLabel(view().contentList(), "file:///log#299"), nullptr);
}

TEST_F(SettingsMcpResourceViewTest, AServerNoLongerListedFailsAgainOnRefresh) {
  const std::string resources = R"([{"uri": "file:///notes", "name": "notes"}])";
  open(resourceScenario(resources, R"([{"server": "docs", "uri": "file:///notes", "contents": [{"uri": "file:///notes", "text": "hello"}]}])"),
       0, false);
  ASSERT_TRUE(settledIn(Phase::failed));
  pumpFor(std::chrono::milliseconds(100));
  EXPECT_NE(settingsFindLabel(view().phaseArea(), "This section could not be loaded. Try again."), nullptr);
  ASSERT_NE(view().refreshButton(), nullptr);
  settingsClick(view().refreshButton());
  ASSERT_TRUE(settledIn(Phase::failed)) << "still no server of that name";
  EXPECT_EQ(eventsStartingWith("mcp_resource_refresh_clicked").size(), 1u);
  EXPECT_TRUE(receivedParams("mcpServer/resource/read").empty());
}

TEST_F(SettingsMcpResourceViewTest, ARefusedReadIsRefreshedIntoTheContents) {
  // The runtime refuses the first read only.
  open(R"({"rules": [{"on": "request", "method": "mcpServer/resource/read", "times": 1,
                      "do": [{"op": "respond", "error": {"code": -32603, "message": "busy"}}]}],)" +
       resourceScenario(R"([{"uri": "file:///notes", "name": "notes"}])",
                        R"([{"server": "docs", "uri": "file:///notes", "contents": [{"uri": "file:///notes", "text": "hello"}]}])")
           .substr(1));
  ASSERT_TRUE(settledIn(Phase::failed));
  ASSERT_NE(view().refreshButton(), nullptr);
  savePicture("mcp-resource-failed");
  settingsClick(view().refreshButton());
  ASSERT_TRUE(settledIn(Phase::ready));
  EXPECT_EQ(receivedParams("mcpServer/resource/read").size(), 2u);
  EXPECT_EQ(view().refreshButton(), nullptr);
  EXPECT_EQ(eventsStartingWith("mcp_resource_refresh_clicked").size(), 1u);
}

TEST_F(SettingsMcpResourceViewTest, CloseLogsAndClosesAndReleasingTheSheetDiscardsARunningRead) {
  const std::string resources = R"([{"uri": "file:///notes", "name": "notes"}])";
  const std::string scenario = resourceScenario(resources, R"([{"server": "docs", "uri": "file:///notes", "contents": [{"uri": "file:///notes", "text": "hello"}]}])");
  open(scenario);
  ASSERT_TRUE(settledIn(Phase::ready));
  settingsClick(view().closeButton());
  EXPECT_EQ(sheet_->window(), nullptr);
  EXPECT_EQ(eventsStartingWith("mcp_resource_closed").size(), 1u);

  std::weak_ptr<SettingsMcpResourceViewer> viewer;
  sheet_ = std::make_unique<SettingsMcpResourceSheet>(anchor(), handle_, handle_->mcpServers().at(0),
                                                      handle_->mcpServers().at(0).resources.at(0), main_.get_executor(),
                                                      WayfernLanguage::english);
  viewer = sheet_->view().viewer();
  EXPECT_EQ(viewer.lock()->phase(), Phase::loading);
  sheet_.reset();
  EXPECT_TRUE(viewer.expired()) << "the read's outcome goes with the sheet";
  pumpFor(std::chrono::milliseconds(200));
}

TEST_F(SettingsMcpResourceViewTest, PicturesOfTheSheetLoadingAndReady) {
  // The runtime keeps the first read unanswered: that sheet shows the spinner until it is closed.
  open(R"({"rules": [{"on": "request", "method": "mcpServer/resource/read", "times": 1, "do": [{"op": "hold"}]}],)" +
       resourceScenario(R"([{"uri": "file:///guide.md", "name": "guide", "title": "Team guide"}])",
                        std::string(R"([{"server": "docs", "uri": "file:///guide.md", "contents": [
        {"uri": "file:///guide.md", "mimeType": "text/markdown", "text": "# Team guide\n\nRun `make check` before every push.\n<script>alert(1)</script>"},
        {"uri": "file:///logo.png", "mimeType": "image/png", "blob": ")") + std::string(kPixelPng) + R"("}]}])")
           .substr(1));
  ASSERT_TRUE(pumpUntil([&] { return receivedParams("mcpServer/resource/read").size() == 1; }));
  savePicture("mcp-resource-loading");
  EXPECT_EQ(phase(), Phase::loading);

  const AgentMcpServer server = handle_->mcpServers().at(0);
  sheet_ = std::make_unique<SettingsMcpResourceSheet>(anchor(), handle_, server, server.resources.at(0), main_.get_executor(),
                                                      WayfernLanguage::english);
  ASSERT_TRUE(settledIn(Phase::ready));
  savePicture("mcp-resource-ready");
}

TEST_F(SettingsMcpResourceViewTest, PicturesOfTheSheetRightToLeft) {
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  open(resourceScenario(R"([{"uri": "file:///guide.md", "name": "guide"}])",
                        R"([{"server": "docs", "uri": "file:///guide.md", "contents": [{"uri": "file:///guide.md", "text": "مرحبا hello"}]}])"),
       0, true, WayfernLanguage::arabic);
  ASSERT_TRUE(settledIn(Phase::ready));
  EXPECT_NE(settingsFindLabel(view().widget(), "إغلاق"), nullptr);
  savePicture("mcp-resource-arabic");
  const auto texts = widgetsOf(view().contentList(), GTK_TYPE_TEXT_VIEW);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_GT(gtk_widget_get_height(texts[0]), 10) << "the text takes its lines";
}

}  // namespace
}  // namespace wayfern
