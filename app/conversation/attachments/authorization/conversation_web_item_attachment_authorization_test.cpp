#include "app/conversation/attachments/authorization/conversation_web_item_attachment_authorization.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "app/conversation/desktop_services/file_access/conversation_file_access_handlers.hpp"
#include "foundation/text/base64.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

// A 1x1 PNG, so the image scheme serves it when its path is authorised.
constexpr unsigned char kPixelPNG[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99, 0x3d,
    0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

class AttachmentAuthorizationTest : public ::testing::Test {
 protected:
  AttachmentAuthorizationTest() {
    for (const char* name : {"a.png", "b.png", "c.png", "voice.ogg", "notes.txt", "viewed.png"}) {
      std::ofstream(directory_.path() / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(kPixelPNG), sizeof(kPixelPNG));
    }
  }
  std::string path(const char* name) const { return (directory_.path() / name).string(); }
  bool servesImage(const std::string& file) const {
    return handlers_->serve("corvane-talvo-attachment-image",
                            "corvane-talvo-attachment-image://media/" + foundation::base64URLEncode(file))
        .has_value();
  }
  bool servesIcon(const std::string& file) const {
    return handlers_->attachmentFileAccess.resolveAuthorizedPath(file).has_value();
  }
  static foundation::Json json(const std::string& text) { return *foundation::readJson(text); }

  foundation::testing::TemporaryDirectory directory_;
  std::shared_ptr<ConversationFileAccessHandlers> handlers_ = std::make_shared<ConversationFileAccessHandlers>(std::nullopt);
  ConversationWebItemAttachmentAuthorization authorization_{[this] { return handlers_; }};
};

TEST_F(AttachmentAuthorizationTest, ThreadResumeAuthorisesBothTurnListsEachPathForItsSchemes) {
  const std::string userMessage = R"({"type":"userMessage","content":[{"type":"localImage","path":")" + path("a.png") +
                                  R"("},{"type":"localAudio","path":")" + path("voice.ogg") + R"("}]})";
  const std::string imageView = R"({"type":"imageView","path":")" + path("viewed.png") + R"("})";
  const std::string later = R"({"type":"userMessage","content":[{"type":"localImage","path":")" + path("b.png") + R"("}]})";
  authorization_.authorizeThreadResponse(
      json(R"({"thread":{"turns":[{"items":[)" + userMessage + "," + imageView + R"(]}]},"initialTurnsPage":{"data":[{"items":[)" +
           later + "]}]}}"),
      ConversationBridgeCommandKind::threadResume);

  EXPECT_TRUE(servesImage(path("a.png")));
  EXPECT_TRUE(servesIcon(path("a.png")));
  EXPECT_TRUE(servesImage(path("b.png")));
  EXPECT_FALSE(servesImage(path("voice.ogg")));
  EXPECT_TRUE(servesIcon(path("voice.ogg")));
  EXPECT_TRUE(servesImage(path("viewed.png")));
  EXPECT_FALSE(servesIcon(path("viewed.png")));
  EXPECT_FALSE(servesImage(path("c.png")));

  // The same response for another command kind authorises nothing more.
  authorization_.authorizeThreadResponse(json(R"({"data":[{"item":{"type":"imageView","path":")" + path("c.png") + R"("}}]})"),
                                         ConversationBridgeCommandKind::threadTurnsList);
  EXPECT_FALSE(servesImage(path("c.png")));
  authorization_.authorizeThreadResponse(json(R"({"data":[{"item":{"type":"imageView","path":")" + path("c.png") + R"("}}]})"),
                                         ConversationBridgeCommandKind::threadItemsList);
  EXPECT_TRUE(servesImage(path("c.png")));
}

TEST_F(AttachmentAuthorizationTest, TextElementsNameFilesOnlyThroughExactUTF8ByteRanges) {
  const std::string notes = path("notes.txt");
  const auto length = static_cast<std::int64_t>(notes.size());
  struct Case {
    const char* what;
    std::string text;
    std::int64_t start;
    std::int64_t end;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"the range covers the path", "see " + notes, 4, 4 + length, {notes}},
      {"after a two-byte character", "\xc3\xa9 " + notes, 3, 3 + length, {notes}},
      {"end beyond the text", "see " + notes, 4, 5 + length, {}},
      {"start after end", "see " + notes, 6, 5, {}},
      {"a relative path", "see notes.txt", 4, 13, {}},
      {"a leading blank", "see " + notes, 3, 4 + length, {}},
      {"an empty range", "see " + notes, 4, 4, {}},
      {"cut inside a character", "\xc3\xa9/x", 1, 4, {}},
  };
  for (const auto& c : cases) {
    foundation::JsonObject range{{"start", c.start}, {"end", c.end}};
    const foundation::Json part = foundation::JsonObject{
        {"type", "text"},
        {"text", c.text},
        {"text_elements", foundation::JsonArray{foundation::JsonObject{{"byteRange", std::move(range)}}}}};
    EXPECT_EQ(ConversationWebItemAttachmentAuthorization::textElementPaths(part), c.expected) << c.what;
  }
}

TEST_F(AttachmentAuthorizationTest, OnlyItemNotificationsWithParamsAuthorise) {
  const auto item = [&](const char* name) {
    return foundation::Json(foundation::JsonObject{
        {"item", foundation::JsonObject{{"type", "imageView"}, {"path", path(name)}}}});
  };
  authorization_.authorizeDeliveryItems({AgentRuntimeDelivery::notification("item/updated", item("a.png")),
                                         AgentRuntimeDelivery::notification("item/started", std::nullopt),
                                         AgentRuntimeDelivery::notification("item/completed", item("b.png"))});
  EXPECT_FALSE(servesImage(path("a.png")));
  EXPECT_TRUE(servesImage(path("b.png")));
}

TEST_F(AttachmentAuthorizationTest, PickedFolderOfImagesIsAFileOnlyAndANewViewStartsEmpty) {
  std::filesystem::create_directory(directory_.path() / "album.png");
  authorization_.authorizeSelections(
      {{foundation::Uuid::random(), ConversationAttachmentPickerKind::images, "album.png", path("album.png"), true},
       {foundation::Uuid::random(), ConversationAttachmentPickerKind::images, "a.png", path("a.png"), false}});
  EXPECT_TRUE(servesIcon(path("album.png")));
  EXPECT_FALSE(servesImage(path("album.png")));
  EXPECT_TRUE(servesImage(path("a.png")));

  handlers_ = std::make_shared<ConversationFileAccessHandlers>(std::nullopt);  // the view was replaced
  EXPECT_FALSE(servesImage(path("a.png")));
}

}  // namespace
}  // namespace wayfern
