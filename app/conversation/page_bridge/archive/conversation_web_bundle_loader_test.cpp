#include "app/conversation/page_bridge/archive/conversation_web_bundle_loader.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "app/conversation/page_bridge/archive/testing/conversation_web_bundle_fixture.hpp"

namespace wayfern {
namespace {

using BundleFailure = ConversationWebBundleFailure;
using foundation::testing::writeTestFile;
using testing::ConversationWebChunks;

// Zero-padded, so the paths sort as the numbers do.
std::string numberedChunkPath(int index) {
  std::string digits = std::to_string(index);
  return "ConversationWebChunks/c" + std::string(4 - digits.size(), '0') + digits + ".js";
}

const ConversationWebChunks kChunks{{"ConversationWebChunks/a.js", "A();"}, {"ConversationWebChunks/b-1.js", "B(1);"}};

class ConversationWebBundleLoaderTest : public ::testing::Test {
 protected:
  ConversationWebBundleLoaderTest() {
    writeTestFile(resources() / "WayfernConversation.html", "<!doctype html>");
    writeTestFile(resources() / "DMSans-Variable.ttf", std::string("\0\1\0\0", 4));
  }
  const std::filesystem::path& resources() const { return directory_.path(); }
  ConversationWebBundleLoader loader() const { return ConversationWebBundleLoader(resources()); }

 private:
  foundation::testing::TemporaryDirectory directory_;
};

TEST(ConversationWebBundleRequest, OnlyTheSchemeAndHostWithoutQueryOrFragment) {
  EXPECT_EQ(conversationWebBundleRequestPath(kConversationDocumentURL), "/WayfernConversation.html");
  EXPECT_EQ(conversationWebBundleRequestPath("wayfern-conversation://bundle/ConversationWebChunks/a%2Eb.js"),
            "/ConversationWebChunks/a.b.js");
  for (const std::string_view url :
       {"wayfern-conversation://bundle/WayfernConversation.html?x=1", "wayfern-conversation://bundle/WayfernConversation.html?",
        "wayfern-conversation://bundle/WayfernConversation.html#top", "wayfern-conversation://other/WayfernConversation.html",
        "wayfern-conversation:/WayfernConversation.html", "https://bundle/WayfernConversation.html", "", "not a url"}) {
    const auto path = conversationWebBundleRequestPath(url);
    ASSERT_FALSE(path.has_value()) << url;
    EXPECT_EQ(path.error().kind, BundleFailure::Case::invalidRequest) << url;
  }
}

TEST(ConversationWebChunkPath, AcceptsOnlyFlatScriptNamesWithinTwoHundredBytes) {
  const std::string prefix = "ConversationWebChunks/";
  const std::string longest = prefix + std::string(200 - prefix.size() - 3, 'x') + ".js";
  ASSERT_EQ(longest.size(), 200u);
  EXPECT_TRUE(isValidConversationWebChunkPath(longest));
  EXPECT_FALSE(isValidConversationWebChunkPath(prefix + std::string(200 - prefix.size() - 2, 'x') + ".js"));
  EXPECT_TRUE(isValidConversationWebChunkPath(prefix + "Chunk_1.a-b.js"));
  for (const std::string& path : {prefix + "a/b.js", prefix + "amjs", prefix + "a.jsx", prefix + "a b.js",
                                  prefix + "\xC3\xA9.js", std::string("Other/a.js"), prefix}) {
    EXPECT_FALSE(isValidConversationWebChunkPath(path)) << path;
  }
  EXPECT_TRUE(isValidConversationWebChunkPath(prefix + ".js"));  // the name ".js" itself is not empty
}

TEST_F(ConversationWebBundleLoaderTest, ServesPageFilesWithTheirTypes) {
  auto loaderUnderTest = loader();
  const auto html = loaderUnderTest.loadResource("/WayfernConversation.html");
  ASSERT_TRUE(html.has_value()) << html.error().plainText();
  EXPECT_EQ(*html, (ConversationWebBundleResource{"<!doctype html>", "text/html", "utf-8"}));
  const auto font = loaderUnderTest.loadResource("/DMSans-Variable.ttf");
  ASSERT_TRUE(font.has_value());
  EXPECT_EQ(font->mimeType, "font/ttf");
  EXPECT_EQ(font->textEncodingName, std::nullopt);
  EXPECT_EQ(font->data.size(), 4u);

  // Read on every request, never cached.
  writeTestFile(resources() / "WayfernConversation.html", "<p>changed");
  EXPECT_EQ(loaderUnderTest.loadResource("/WayfernConversation.html")->data, "<p>changed");

  // A table file that is missing, a path in no table and outside the chunks.
  EXPECT_EQ(loaderUnderTest.loadResource("/WayfernConversation.css").error(),
            (BundleFailure{BundleFailure::Case::resourceUnavailable, "/WayfernConversation.css"}));
  EXPECT_EQ(loaderUnderTest.loadResource("/wayfernconversation.html").error(),
            (BundleFailure{BundleFailure::Case::resourceUnavailable, "/wayfernconversation.html"}));
}

TEST_F(ConversationWebBundleLoaderTest, AnUnreadablePageFileIsUnreadableNotMissing) {
  writeTestFile(resources() / "WayfernConversation.js", "x");
  // A file over the read limit fails the read as an unreadable file does.
  std::filesystem::resize_file(resources() / "WayfernConversation.js", 64 * 1024 * 1024 + 1);
  EXPECT_EQ(loader().loadResource("/WayfernConversation.js").error(),
            (BundleFailure{BundleFailure::Case::resourceUnreadable, "/WayfernConversation.js"}));
}

TEST_F(ConversationWebBundleLoaderTest, ServesChunksFromTheArchive) {
  testing::writeConversationWebChunks(resources(), kChunks);
  auto loaderUnderTest = loader();
  EXPECT_EQ(*loaderUnderTest.loadResource("/ConversationWebChunks/b-1.js"),
            (ConversationWebBundleResource{"B(1);", "text/javascript", "utf-8"}));
  EXPECT_EQ(loaderUnderTest.loadResource("/ConversationWebChunks/a.js")->data, "A();");
  EXPECT_EQ(loaderUnderTest.loadResource("/ConversationWebChunks/c.js").error(),
            (BundleFailure{BundleFailure::Case::resourceUnavailable, "/ConversationWebChunks/c.js"}));

  // Loaded once and kept: removing the files changes nothing for this loader.
  std::filesystem::remove(resources() / "WayfernConversationChunks.bin");
  EXPECT_EQ(loaderUnderTest.loadResource("/ConversationWebChunks/a.js")->data, "A();");
}

TEST_F(ConversationWebBundleLoaderTest, AMalformedChunkPathFailsWithoutLoadingTheArchive) {
  // No inventory at all: a malformed path must not get as far as looking for it.
  for (const std::string_view path : {"/ConversationWebChunks/a/b.js", "/ConversationWebChunks/amjs"}) {
    EXPECT_EQ(loader().loadResource(path).error(),
              (BundleFailure{BundleFailure::Case::resourceUnavailable, std::string(path)}));
  }
}

TEST_F(ConversationWebBundleLoaderTest, MissingResourcesOfTheArchive) {
  EXPECT_EQ(loader().loadResource("/ConversationWebChunks/a.js").error().kind,
            BundleFailure::Case::chunkInventoryUnavailable);
  testing::writeConversationWebChunks(resources(), kChunks);
  std::filesystem::remove(resources() / "WayfernConversationChunks.bin");
  auto loaderUnderTest = loader();
  EXPECT_EQ(loaderUnderTest.loadResource("/ConversationWebChunks/a.js").error().kind,
            BundleFailure::Case::chunkArchiveUnavailable);
  // A failed load is tried again at the next chunk request.
  testing::writeConversationWebChunks(resources(), kChunks);
  EXPECT_EQ(loaderUnderTest.loadResource("/ConversationWebChunks/a.js")->data, "A();");
}

TEST_F(ConversationWebBundleLoaderTest, ADamagedInventoryFailsEveryChunkButNotThePageFiles) {
  using Edit = std::function<void(foundation::JsonObject& inventory, foundation::JsonArray& resources,
                                  std::string& archive)>;
  const auto entry = [](foundation::JsonArray& resources, std::size_t index) -> foundation::JsonObject& {
    return *resources[index].ifObject();
  };
  const struct {
    const char* what;
    Edit edit;
  } cases[] = {
      {"schema version 2", [](auto& inventory, auto&, auto&) { inventory["schemaVersion"] = 2; }},
      {"schema version as text", [](auto& inventory, auto&, auto&) { inventory["schemaVersion"] = "1"; }},
      {"another archive name", [](auto& inventory, auto&, auto&) { inventory["archive"] = "Other.bin"; }},
      {"no resources", [](auto&, auto& resources, auto& archive) { resources.clear(); archive.clear(); }},
      {"a gap", [&](auto&, auto& resources, auto& archive) {
         entry(resources, 1)["offset"] = 5;
         archive.insert(4, "_");
       }},
      {"an overlap", [&](auto&, auto& resources, auto&) { entry(resources, 1)["offset"] = 3; }},
      {"starting above zero", [&](auto&, auto& resources, auto& archive) {
         entry(resources, 0)["offset"] = 1;
         entry(resources, 1)["offset"] = 5;
         archive.insert(0, "_");
       }},
      {"trailing bytes", [](auto&, auto&, auto& archive) { archive += "//"; }},
      {"a chunk beyond the end", [](auto&, auto&, auto& archive) { archive.pop_back(); }},
      {"an empty chunk", [&](auto&, auto& resources, auto&) { entry(resources, 0)["length"] = 0; }},
      {"a negative offset", [&](auto&, auto& resources, auto&) { entry(resources, 0)["offset"] = -1; }},
      {"unsorted paths", [&](auto&, auto& resources, auto&) {
         entry(resources, 0)["path"] = "ConversationWebChunks/z.js";
       }},
      {"a duplicate path", [&](auto&, auto& resources, auto&) {
         entry(resources, 1)["path"] = "ConversationWebChunks/a.js";
       }},
      {"a malformed path", [&](auto&, auto& resources, auto&) {
         entry(resources, 0)["path"] = "ConversationWebChunks/0.mjs";
       }},
      {"an archive over 16 MiB", [&](auto&, auto& resources, auto& archive) {
         archive.resize(16 * 1024 * 1024 + 1, ' ');
         entry(resources, 1)["length"] = static_cast<long long>(archive.size() - 4);
       }},
  };
  for (const auto& testCase : cases) {
    foundation::Json inventory = testing::conversationWebChunkInventory(kChunks);
    std::string archive = testing::conversationWebChunkArchiveBytes(kChunks);
    testCase.edit(*inventory.ifObject(), *inventory.ifObject()->at("resources").ifArray(), archive);
    testing::writeConversationWebChunks(resources(), inventory, archive);
    auto loaderUnderTest = loader();
    for (const std::string_view path : {"/ConversationWebChunks/a.js", "/ConversationWebChunks/b-1.js"}) {
      const auto chunk = loaderUnderTest.loadResource(path);
      ASSERT_FALSE(chunk.has_value()) << testCase.what;
      EXPECT_EQ(chunk.error().kind, BundleFailure::Case::chunkInventoryInvalid) << testCase.what;
    }
    EXPECT_TRUE(loaderUnderTest.loadResource("/WayfernConversation.html").has_value()) << testCase.what;
  }

  writeTestFile(resources() / "WayfernConversationChunkInventory.json", "{not json");
  EXPECT_EQ(loader().loadResource("/ConversationWebChunks/a.js").error().kind,
            BundleFailure::Case::chunkInventoryInvalid);
}

TEST_F(ConversationWebBundleLoaderTest, TheLimitsThemselvesAreAccepted) {
  ConversationWebChunks many;
  for (int index = 0; index < 512; ++index) many[numberedChunkPath(index)] = "x";
  testing::writeConversationWebChunks(resources(), many);
  EXPECT_EQ(loader().loadChunkArchive().value()->chunkCount(), 512u);
  many[numberedChunkPath(512)] = "x";
  testing::writeConversationWebChunks(resources(), many);
  EXPECT_EQ(loader().loadChunkArchive().error().kind, BundleFailure::Case::chunkInventoryInvalid);

  const ConversationWebChunks full{{"ConversationWebChunks/a.js", std::string(16 * 1024 * 1024, ' ')}};
  testing::writeConversationWebChunks(resources(), full);
  EXPECT_EQ(loader().loadChunkArchive().value()->chunkCount(), 1u);
}

}  // namespace
}  // namespace wayfern
