#include "app/conversation/attachment_values/conversation_attachment_selection_making.hpp"

#include <fstream>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "app/conversation/attachment_values/conversation_attachment_selection_json.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using Kind = ConversationAttachmentPickerKind;

std::string fileURL(const std::filesystem::path& path) {
  char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string text = uri;
  g_free(uri);
  return text;
}

TEST(AttachmentSelectionMakingTest, FilesAndFoldersPicksAreToldApartByContentType) {
  foundation::testing::TemporaryDirectory directory;
  std::ofstream(directory.path() / "photo.png", std::ios::binary) << "\x89PNG\r\n\x1a\n";
  std::ofstream(directory.path() / "song.mp3", std::ios::binary) << "ID3\x03";
  std::ofstream(directory.path() / "notes.txt") << "plain words";
  std::filesystem::create_directory(directory.path() / "album.png");
  struct Case {
    const char* name;
    Kind requested;
    Kind expected;
    bool isDirectory;
  };
  const std::vector<Case> cases = {
      {"photo.png", Kind::filesAndFolders, Kind::images, false},
      {"song.mp3", Kind::filesAndFolders, Kind::audio, false},
      {"album.png", Kind::filesAndFolders, Kind::filesAndFolders, true},
      {"notes.txt", Kind::filesAndFolders, Kind::filesAndFolders, false},
      {"photo.png", Kind::browserUploadSingleFile, Kind::browserUploadSingleFile, false},
  };
  for (const auto& c : cases) {
    const auto made = makeAttachmentSelection(fileURL(directory.path() / c.name), c.requested);
    ASSERT_TRUE(made.has_value() && made->has_value()) << c.name;
    EXPECT_EQ((*made)->kind, c.expected) << c.name;
    EXPECT_EQ((*made)->isDirectory, c.isDirectory) << c.name;
    EXPECT_EQ((*made)->name, c.name);
    EXPECT_EQ((*made)->path, (directory.path() / c.name).string());
  }
  const auto first = makeAttachmentSelection(fileURL(directory.path() / "notes.txt"), Kind::audio);
  const auto second = makeAttachmentSelection(fileURL(directory.path() / "notes.txt"), Kind::audio);
  EXPECT_NE((*first)->id, (*second)->id);  // new for every pick of the same file

  const auto standardized = makeAttachmentSelection(fileURL(directory.path() / "x" / ".." / "notes.txt"), Kind::audio);
  ASSERT_TRUE(standardized && *standardized);
  EXPECT_EQ((*standardized)->path, (directory.path() / "notes.txt").string());
}

TEST(AttachmentSelectionMakingTest, URLsThatNameNoLocalFileGiveNothingAndUnreadableOnesFail) {
  for (const char* url : {"https://example.test/photo.png", "file:relative.txt", "not a url", "file:///"}) {
    const auto made = makeAttachmentSelection(url, Kind::images);
    ASSERT_TRUE(made.has_value()) << url;
    EXPECT_FALSE(made->has_value()) << url;
  }
  EXPECT_FALSE(makeAttachmentSelection("file:///nowhere/missing.png", Kind::images).has_value());
}

TEST(AttachmentSelectionMakingTest, TheSelectionObjectCarriesTheUpperCaseIdentityAndExactlyFiveMembers) {
  const auto id = *foundation::Uuid::parse("0f8e4a52-3c1d-4b7e-9a6f-2d5c8b1e7f30");
  const ConversationAttachmentSelection selection{id, Kind::audio, "a b.ogg", "/tmp/a b.ogg", false};
  EXPECT_EQ(conversationAttachmentSelectionJSON(selection),
            foundation::Json(foundation::JsonObject{{"id", "0F8E4A52-3C1D-4B7E-9A6F-2D5C8B1E7F30"},
                                                    {"kind", "audio"},
                                                    {"name", "a b.ogg"},
                                                    {"path", "/tmp/a b.ogg"},
                                                    {"isDirectory", false}}));
}

}  // namespace
}  // namespace wayfern
