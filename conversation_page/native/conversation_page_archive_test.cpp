// The built page through the application's own archive loader: every file the page names is served, with
// the type the scheme gives it, and every chunk of the inventory comes out of the archive byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/conversation/page_bridge/archive/conversation_web_bundle_loader.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

const std::filesystem::path kPageResources = foundation::testing::buildPath("CT_CONVERSATION_PAGE_RESOURCES");

TEST(ConversationPageArchiveTest, TheLoaderServesThePageAndEveryChunkItsFirstScriptLoads) {
  ConversationWebBundleLoader loader(kPageResources);
  const struct {
    const char* path;
    const char* mimeType;
  } files[] = {{"/WayfernConversation.html", "text/html"},
               {"/WayfernConversation.css", "text/css"},
               {"/WayfernConversation.js", "text/javascript"}};
  for (const auto& file : files) {
    const auto resource = loader.loadResource(file.path);
    ASSERT_TRUE(resource.has_value()) << file.path << ": " << resource.error().plainText();
    EXPECT_EQ(resource->mimeType, file.mimeType);
    EXPECT_EQ(resource->textEncodingName, "utf-8");
    EXPECT_FALSE(resource->data.empty());
  }

  const auto inventory = foundation::readJson(
      foundation::testing::readTestFile(kPageResources / "WayfernConversationChunkInventory.json"));
  ASSERT_TRUE(inventory.has_value());
  const auto* resources = inventory->find("resources")->ifArray();
  ASSERT_NE(resources, nullptr);
  const std::string firstScript = loader.loadResource("/WayfernConversation.js")->data;
  const std::string archive = foundation::testing::readTestFile(kPageResources / "WayfernConversationChunks.bin");
  for (const auto& entry : *resources) {
    const std::string& path = *entry.findString("path");
    const auto chunk = loader.loadResource("/" + path);
    ASSERT_TRUE(chunk.has_value()) << path << ": " << chunk.error().plainText();
    EXPECT_EQ(chunk->mimeType, "text/javascript");
    EXPECT_NE(firstScript.find(path.substr(kConversationWebChunkPathPrefix.size())), std::string::npos)
        << "the first script loads " << path;
    EXPECT_NE(archive.find(chunk->data), std::string::npos);
  }
  EXPECT_EQ((*loader.loadChunkArchive())->chunkCount(), resources->size());
}

}  // namespace
}  // namespace wayfern
