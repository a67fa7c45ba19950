#include "app/conversation/page_bridge/dispatch/conversation_information_block_preview.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wayfern {
namespace {

class ConversationInformationBlockPreviewTest : public ::testing::Test {
 protected:
  std::optional<ConversationInformationBlockPreview> read(VadedJSONObject members) {
    members.try_emplace("kind", "informationBlockPreview");
    members.try_emplace("generation", generation_.text());
    members.try_emplace("title", "Plan");
    members.try_emplace("markdown", "1. Read\n2. Write");
    members.try_emplace("images", VadedJSONArray{});
    return readInformationBlockPreview(members, generation_, [](const std::string& url) {
      if (url != "corvane-talvo-attachment-image:/tmp/a.png") return std::optional<ConversationAttachmentImage>();
      return std::optional<ConversationAttachmentImage>(ConversationAttachmentImage{"image/png", "\x89PNG"});
    });
  }
  ConversationDocumentGeneration generation_ = ConversationDocumentGeneration::random();
};

TEST_F(ConversationInformationBlockPreviewTest, RefusesWhatBreaksARule) {
  const std::string png = "data:image/png;base64,iVBORw0KGgo=";
  const std::vector<std::pair<const char*, VadedJSONObject>> refused{
      {"another document", {{"generation", ConversationDocumentGeneration::random().text()}}},
      {"a title of spaces only", {{"title", " \n\u00a0"}}},
      {"an empty markdown without images", {{"markdown", "  "}}},
      {"65 images", {{"images", VadedJSONArray(65, png)}}},
      {"an image that is no text", {{"images", VadedJSONArray{1}}}},
      {"an SVG data URL", {{"images", VadedJSONArray{"data:image/svg+xml;base64,PHN2Zz4="}}}},
      {"a data URL without data", {{"images", VadedJSONArray{"data:image/png;base64,"}}}},
      {"an unreadable attachment image", {{"images", VadedJSONArray{"corvane-talvo-attachment-image:/tmp/b.png"}}}},
      {"a title over 4,096 bytes", {{"title", std::string(4'097, 't')}}},
  };
  for (const auto& [name, members] : refused) EXPECT_FALSE(read(members)) << name;
}

TEST_F(ConversationInformationBlockPreviewTest, KeepsTheTextsAsSentAndReadsAttachmentImagesIntoDataURLs) {
  const std::string png = "data:image/png;base64,iVBORw0K\r\nGgo=";
  const auto preview = read({{"title", " Plan "},
                             {"markdown", ""},
                             {"images", VadedJSONArray{png, "corvane-talvo-attachment-image:/tmp/a.png"}}});
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->title, " Plan ");
  EXPECT_EQ(preview->imageDataURLs, (std::vector<std::string>{png, "data:image/png;base64,iVBORw=="}));
}

}  // namespace
}  // namespace wayfern
