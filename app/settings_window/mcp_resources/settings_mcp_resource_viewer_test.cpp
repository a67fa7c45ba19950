// The MCP resource viewer against the real extension settings handle, the real bus and the stand-in
// runtime over real pipes: a read shown whole in the order received, the 4 MiB total, a server gone
// from the list, Refresh after a failure and Close.
#include "app/settings_window/mcp_resources/settings_mcp_resource_viewer.hpp"

#include <gtest/gtest.h>

#include "app/agent_tools/extensions/handle/testing/extension_settings_handle_fixture.hpp"
#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"

namespace wayfern {
namespace {

using Phase = SettingsMcpResourceViewer::Phase;
using ContentKind = AgentMcpResourceContent::Kind;

class SettingsMcpResourceViewerTest : public testing::ExtensionSettingsHandleFixture {
 protected:
  // Lists the servers of `scenario` and makes a viewer of the first server's first resource.
  void openWith(std::string_view scenario) {
    startWith(scenario);
    runOnMain(handle_->refresh(false));
    const auto server = handle_->mcpServers().at(0);
    viewer_ = std::make_shared<SettingsMcpResourceViewer>(handle_, server, server.resources.at(0), main_.get_executor(),
                                                          [this] { ++dismissals_; });
  }
  std::vector<std::string> eventNames() const {
    std::vector<std::string> names;
    for (const auto& event : analytics_->callsOf<testing::LoggedEvent>()) {
      if (event.name.starts_with("mcp_resource_")) names.push_back(event.name);
    }
    return names;
  }

  testing::ScopedRecordingClient analytics_;
  std::shared_ptr<SettingsMcpResourceViewer> viewer_;
  int dismissals_ = 0;
};

TEST_F(SettingsMcpResourceViewerTest, MixedContentsShowInTheOrderReceivedWithTheirTotal) {
  const std::string resources = R"([{"uri": "file:///notes", "name": "notes"}])";
  openWith(R"({"extensions": {"mcpServers": [)" + testing::mcpServerEntry("docs", resources) + R"(],
      "resources": [{"server": "docs", "uri": "file:///notes", "contents": [
        {"uri": "file:///notes#1", "text": "héllo", "mimeType": "text/html"},
        {"uri": "file:///notes#2", "blob": "aGVsbG8=", "mimeType": "text/plain"}]}]}})");
  EXPECT_EQ(viewer_->title(), "notes") << "without a title, the name";
  EXPECT_EQ(viewer_->phase(), Phase::loading);
  runOnMain(viewer_->shown());
  ASSERT_EQ(viewer_->phase(), Phase::ready);
  const auto& result = viewer_->result().value();
  EXPECT_EQ(result.contents, (std::vector<AgentMcpResourceContent>{
                                 {ContentKind::text, "file:///notes#1", "text/html", "héllo"},
                                 {ContentKind::blob, "file:///notes#2", "text/plain", "hello"}}));
  EXPECT_EQ(result.totalByteCount, 11) << "text as UTF-8 bytes, blobs decoded";
  viewer_->refresh();
  EXPECT_EQ(viewer_->phase(), Phase::ready) << "no refresh once the contents show";
  EXPECT_TRUE(eventNames().empty());
}

TEST_F(SettingsMcpResourceViewerTest, ContentsOverTheLimitFailAndRefreshReadsAgain) {
  const std::string resources = R"([{"uri": "file:///big", "name": "big", "title": "Big file"}])";
  openWith(R"({"extensions": {"mcpServers": [)" + testing::mcpServerEntry("docs", resources) + R"(],
      "resources": [{"server": "docs", "uri": "file:///big", "contents": [{"uri": "file:///big", "textBytes": 4194305}]}]}})");
  EXPECT_EQ(viewer_->title(), "Big file");
  runOnMain(viewer_->shown());
  EXPECT_EQ(viewer_->phase(), Phase::failed);
  EXPECT_FALSE(viewer_->result().has_value());

  viewer_->refresh();
  EXPECT_EQ(eventNames(), std::vector<std::string>{"mcp_resource_refresh_clicked"});
  ASSERT_TRUE(main_.runUntil([&] { return receivedParams("mcpServer/resource/read").size() == 2; },
                             std::chrono::milliseconds(2)));
  ASSERT_TRUE(main_.runUntil([&] { return viewer_->phase() == Phase::failed; }, std::chrono::milliseconds(2)));
}

TEST_F(SettingsMcpResourceViewerTest, AServerNoLongerListedFailsWithoutARequestAndCloseDismisses) {
  const std::string resources = R"([{"uri": "file:///notes", "name": "notes"}])";
  startWith(R"({"extensions": {"mcpServers": [)" + testing::mcpServerEntry("docs", resources) + R"(]}})");
  runOnMain(handle_->refresh(false));
  auto gone = handle_->mcpServers().at(0);
  gone.name = "gone";
  viewer_ = std::make_shared<SettingsMcpResourceViewer>(handle_, gone, gone.resources.at(0), main_.get_executor(),
                                                        [this] { ++dismissals_; });
  runOnMain(viewer_->shown());
  EXPECT_EQ(viewer_->phase(), Phase::failed);
  EXPECT_TRUE(receivedParams("mcpServer/resource/read").empty());

  viewer_->close();
  EXPECT_EQ(dismissals_, 1);
  EXPECT_EQ(eventNames(), std::vector<std::string>{"mcp_resource_closed"});
}

}  // namespace
}  // namespace wayfern
