// Resource reads against the stand-in through the real bus: only advertised resources, 4 MiB in total.
#include <gtest/gtest.h>

#include "app/agent_tools/extensions/handle/testing/extension_settings_handle_fixture.hpp"

namespace wayfern {
namespace {

using ResourceReadingTest = testing::ExtensionSettingsHandleFixture;

TEST_F(ResourceReadingTest, AnAdvertisedResourceReadsUpToFourMebibytesAndNotAByteMore) {
  const std::string resources =
      R"([{"uri": "file:///exact", "name": "exact"}, {"uri": "file:///over", "name": "over"}, {"uri": "file:///blob", "name": "blob"}])";
  startWith(R"({"extensions": {"mcpServers": [)" + testing::mcpServerEntry("docs", resources) + R"(],
      "resources": [
        {"server": "docs", "uri": "file:///exact", "contents": [{"uri": "file:///exact", "textBytes": 4194300}, {"uri": "file:///exact#2", "text": "four"}]},
        {"server": "docs", "uri": "file:///over", "contents": [{"uri": "file:///over", "textBytes": 4194305}]},
        {"server": "docs", "uri": "file:///blob", "contents": [{"uri": "file:///blob", "blob": "aGVsbG8=", "mimeType": "text/plain"}]}]}})");
  runOnMain(handle_->refresh(false));
  const auto server = handle_->mcpServers().at(0);

  const auto exact = runOnMain(handle_->readMcpResource(server.resources[0], server));
  ASSERT_TRUE(exact) << exact.error().code();
  EXPECT_EQ(exact->totalByteCount, 4'194'304);
  EXPECT_EQ(exact->trust, AgentMcpResourceTrust::untrustedExternal);
  EXPECT_EQ(exact->contents.size(), 2u);
  EXPECT_EQ(receivedParams("mcpServer/resource/read").at(0),
            json(R"({"threadId": null, "server": "docs", "uri": "file:///exact"})"));

  EXPECT_EQ(runOnMain(handle_->readMcpResource(server.resources[1], server)),
            std::unexpected(AgentExtensionSettingsFailure::resourceTooLarge(AgentExtensionSettingsFailure::mcpResourceReadByteLimit)));
  const auto blob = runOnMain(handle_->readMcpResource(server.resources[2], server)).value();
  EXPECT_EQ(blob.contents.at(0).body, "hello");

  // Only what the current entry advertises, and only of a listed server; neither is sent.
  auto other = server.resources[0];
  other.uri = "file:///etc/passwd";
  EXPECT_EQ(runOnMain(handle_->readMcpResource(other, server)),
            std::unexpected(AgentExtensionSettingsFailure::resourceNotAdvertised("docs", "file:///etc/passwd")));
  auto gone = server;
  gone.name = "gone";
  EXPECT_EQ(runOnMain(handle_->readMcpResource(server.resources[0], gone)),
            std::unexpected(AgentExtensionSettingsFailure::selectionStale()));
  EXPECT_EQ(receivedParams("mcpServer/resource/read").size(), 3u);
}

}  // namespace
}  // namespace wayfern
