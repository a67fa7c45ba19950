// The file-access schemes on real files in a temporary directory: requests, tokens, authorisation,
// links, limits and refusals, and the icons drawn by the desktop's icon theme (under a virtual display).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/conversation/desktop_services/file_access/conversation_file_access_handlers.hpp"
#include "app/conversation/desktop_services/file_access/conversation_image_probe.hpp"
#include "app/conversation/desktop_services/file_access/display_tests/file_access_test_files.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {
namespace {

using foundation::testing::writeTestFile;
using testing::pathToken;
using testing::pngHeaderOfSize;

constexpr std::string_view kImageScheme = "corvane-talvo-attachment-image";
constexpr std::string_view kFileScheme = "corvane-talvo-attachment-file";
constexpr std::string_view kLocalScheme = "corvane-talvo-local-file";
constexpr std::string_view kGeneratedScheme = "wayfern-generated-image";

std::string imageURL(std::string_view token) { return std::string(kImageScheme) + "://media/" + std::string(token); }
std::string fileIconURL(std::string_view path) { return std::string(kFileScheme) + "://icon/" + pathToken(path); }
std::string localIconURL(std::string_view path) { return std::string(kLocalScheme) + "://icon/" + pathToken(path); }
std::string generatedURL(std::string_view name) { return std::string(kGeneratedScheme) + "://media/" + std::string(name); }

std::string newGeneratedName() {
  std::string text = foundation::Uuid::random().text();
  for (char& character : text) character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
  return "imagegen-" + text + ".png";
}

class ConversationFileAccessTest : public ::testing::Test {
 protected:
  ConversationFileAccessTest() : handlers_(root() / "home") { gtk_init(); }

  std::filesystem::path root() const { return directory_.path(); }
  // The error code the request fails with, or 0 when it was served.
  int codeOf(std::string_view scheme, std::string_view url) const {
    const auto answer = handlers_.serve(scheme, url);
    return answer ? 0 : answer.error().code;
  }

  foundation::testing::TemporaryDirectory directory_;
  ConversationFileAccessHandlers handlers_;
};

TEST_F(ConversationFileAccessTest, AnAuthorisedImageIsServedWithItsTypeAndEveryMalformedRequestIsRefused) {
  const std::string path = (root() / "picture one.png").string();
  writeTestFile(path, pngHeaderOfSize(3, 2));
  handlers_.attachmentImageAccess.authorize({path});
  const auto served = handlers_.serve(kImageScheme, imageURL(pathToken(path)));
  ASSERT_TRUE(served) << served.error().code;
  EXPECT_EQ(served->mimeType, "image/png");
  EXPECT_EQ(served->bytes, pngHeaderOfSize(3, 2));

  // The standard alphabet ("+", "/", padding) is accepted as well as the URL-safe one.
  const std::string padded = foundation::base64Encode(path);
  const struct {
    std::string url;
    int code;
  } cases[] = {
      {imageURL(padded), 0},
      {imageURL(pathToken(path) + "%3D"), 0},  // escaped padding
      {imageURL("L3RtcC9h%20YmM"), 2},         // white space inside the token
      {imageURL(pathToken("relative/picture.png")), 2},
      {imageURL(pathToken(std::string("/tmp/a\0b.png", 12))), 2},
      {imageURL("!!!"), 2},
      {imageURL(pathToken(path)) + "?size=2", 1},
      {imageURL(pathToken(path)) + "#top", 1},
      {imageURL(pathToken(path)) + "/more", 1},
      {std::string(kImageScheme) + "://icon/" + pathToken(path), 1},
      {std::string(kImageScheme) + "://media/", 1},
      {imageURL(pathToken((root() / "other.png").string())), 3},
  };
  for (const auto& [url, code] : cases) EXPECT_EQ(codeOf(kImageScheme, url), code) << url;
}

TEST_F(ConversationFileAccessTest, AuthorisationIsPerSchemeAndByStandardisedPath) {
  std::filesystem::create_directories(root() / "a" / "b");
  const std::string image = (root() / "a" / "c.png").string();
  writeTestFile(image, pngHeaderOfSize(1, 1));
  handlers_.attachmentImageAccess.authorize({(root() / "a" / "b" / ".." / "c.png").string(), "relative.png"});
  EXPECT_EQ(codeOf(kImageScheme, imageURL(pathToken(image))), 0);
  EXPECT_EQ(codeOf(kImageScheme, imageURL(pathToken((root() / "a" / "." / "b" / ".." / "c.png").string()))), 0);
  // The file scheme has a set of its own.
  EXPECT_EQ(codeOf(kFileScheme, fileIconURL(image)), 3);
  handlers_.attachmentFileAccess.authorize({image});
  EXPECT_EQ(codeOf(kFileScheme, fileIconURL(image)), 0);
}

TEST_F(ConversationFileAccessTest, ALinkIsAnIconOfItsOwnButNeverAnImageAndOtherFilesAreRefused) {
  const std::string image = (root() / "real.png").string();
  const std::string link = (root() / "link.png").string();
  writeTestFile(image, pngHeaderOfSize(1, 1));
  std::filesystem::create_symlink(image, link);
  const std::string pipe = (root() / "pipe").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string missing = (root() / "missing.png").string();
  handlers_.attachmentImageAccess.authorize({link, pipe, missing});
  handlers_.attachmentFileAccess.authorize({link, pipe, missing, root().string()});

  EXPECT_EQ(codeOf(kImageScheme, imageURL(pathToken(link))), 4);
  EXPECT_EQ(codeOf(kImageScheme, imageURL(pathToken(pipe))), 5);
  EXPECT_EQ(codeOf(kImageScheme, imageURL(pathToken(missing))), 4);
  EXPECT_EQ(codeOf(kFileScheme, fileIconURL(link)), 0);
  EXPECT_EQ(codeOf(kFileScheme, fileIconURL(root().string())), 0);  // a folder
  EXPECT_EQ(codeOf(kFileScheme, fileIconURL(pipe)), 5);
  const auto gone = handlers_.attachmentFileAccess.resolveAuthorizedPath(missing);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().errorNumber, ENOENT);
}

TEST_F(ConversationFileAccessTest, ImagesAreBoundedInBytesAndPixelsAndMustBeImages) {
  const struct {
    std::string name;
    std::string bytes;
    int code;
  } cases[] = {
      {"empty.png", "", 6},
      {"text.png", "this is not an image", 8},
      {"exactly-limit.png", pngHeaderOfSize(4, 4) + std::string(16'777'216 - pngHeaderOfSize(4, 4).size(), '\0'), 0},
      {"over-limit.png", std::string(16'777'217, 'x'), 6},
      {"large.png", pngHeaderOfSize(10'000, 10'000), 0},
      {"too-many-pixels.png", pngHeaderOfSize(10'001, 10'000), 9},
  };
  for (const auto& [name, bytes, code] : cases) {
    const std::string path = (root() / name).string();
    writeTestFile(path, bytes);
    handlers_.attachmentImageAccess.authorize({path});
    EXPECT_EQ(codeOf(kImageScheme, imageURL(pathToken(path))), code) << name;
  }
}

TEST_F(ConversationFileAccessTest, GeneratedImagesComeOnlyFromTheirFolderUnderTheirNames) {
  const auto folder = root() / "home" / "generated_images";
  const std::string name = newGeneratedName();
  writeTestFile(folder / name, pngHeaderOfSize(2, 2));
  const auto served = handlers_.serve(kGeneratedScheme, generatedURL(name));
  ASSERT_TRUE(served);
  EXPECT_EQ(served->mimeType, "image/png");

  std::string upper = name;
  for (std::size_t index = 9; index < upper.size() - 4; ++index) upper[index] = static_cast<char>(std::toupper(upper[index]));
  std::string versionOne = name;
  versionOne[9 + 14] = '1';
  std::string variantC = name;
  variantC[9 + 19] = 'c';
  const std::string link = newGeneratedName();
  std::filesystem::create_symlink(folder / name, folder / link);
  const std::string jpeg = newGeneratedName();
  writeTestFile(folder / jpeg, "\xFF\xD8\xFF\xE0 not a png");
  const std::string empty = newGeneratedName();
  writeTestFile(folder / empty, "");
  const struct {
    std::string url;
    int code;
  } cases[] = {
      {generatedURL(upper), 3},          {generatedURL(versionOne), 3},   {generatedURL(variantC), 3},
      {generatedURL("imagegen-.png"), 3}, {generatedURL("imagegen-a.png"), 3},
      {generatedURL(newGeneratedName()), 5},  // missing
      {generatedURL(link), 5},           {generatedURL(jpeg), 9},         {generatedURL(empty), 7},
      {generatedURL(name) + "/x", 2},    {std::string(kGeneratedScheme) + "://icon/" + name, 2},
  };
  for (const auto& [url, code] : cases) EXPECT_EQ(codeOf(kGeneratedScheme, url), code) << url;

  // A folder reached through a link serves nothing; without a runtime home nothing is served either.
  std::filesystem::create_directories(root() / "elsewhere");
  std::filesystem::create_directory_symlink(root() / "home", root() / "linked-home");
  EXPECT_EQ(ConversationFileAccessHandlers(root() / "linked-home").serve(kGeneratedScheme, generatedURL(name)).error().code, 4);
  EXPECT_EQ(ConversationFileAccessHandlers(std::nullopt).serve(kGeneratedScheme, generatedURL(name)).error().code, 1);
}

TEST_F(ConversationFileAccessTest, ALocalPathResolvesToTheFileItMeansWithOrWithoutALineSuffix) {
  const auto report = root() / "report.txt";
  writeTestFile(report, "report");
  writeTestFile(root() / "notes:12", "a file whose name ends in a line number");
  std::filesystem::create_symlink(report, root() / "link.txt");
  std::filesystem::create_symlink(root() / "gone.txt", root() / "dangling.txt");
  const auto& access = handlers_.localFileAccess;
  const auto resolved = [&](const std::string& path) { return access.resolve(path); };

  EXPECT_EQ(resolved((root() / "notes:12").string())->path, root() / "notes:12");
  EXPECT_EQ(resolved(report.string() + ":42:7")->path, report);
  EXPECT_EQ(resolved(report.string() + ":42")->path, report);
  EXPECT_EQ(resolved((root() / "link.txt").string())->path, report);
  EXPECT_EQ(resolved(root().string())->kind, MacOSConversationLocalFileKind::folder);
  EXPECT_EQ(resolved(report.string())->kind, MacOSConversationLocalFileKind::file);
  EXPECT_EQ(MacOSConversationLocalFileAccess::pathCandidates("/a:x").size(), 1U);
  EXPECT_EQ(MacOSConversationLocalFileAccess::pathCandidates("/a:12:").size(), 1U);

  const auto dangling = resolved((root() / "dangling.txt").string());
  ASSERT_FALSE(dangling);
  EXPECT_EQ(dangling.error(), (MacOSConversationLocalFileAccessFailure{MacOSConversationLocalFileAccessFailure::Case::fileUnavailable, ENOENT}));
  using LocalCase = MacOSConversationLocalFileAccessFailure::Case;
  EXPECT_EQ(resolved("//" + report.string()).error().kind, LocalCase::invalidPath);
  EXPECT_EQ(resolved("relative.txt").error().kind, LocalCase::invalidPath);
  // 8,192 characters are looked at (and missing here); one more is refused without a look.
  const std::string longest = "/" + std::string(8'191, 'x');
  EXPECT_EQ(resolved(longest).error().kind, LocalCase::fileUnavailable);
  EXPECT_EQ(resolved(longest + "x").error().kind, LocalCase::invalidPath);
}

TEST_F(ConversationFileAccessTest, LocalFileIconsAreDrawnAtTheirSizeAndRefusedForWhatIsNoFile) {
  const auto report = root() / "report.txt";
  writeTestFile(report, "report");
  const auto served = handlers_.serve(kLocalScheme, localIconURL(report.string() + ":3"));
  ASSERT_TRUE(served) << served.error().code;
  EXPECT_EQ(served->mimeType, "image/png");
  const auto probe = probeConversationImage(served->bytes);
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->width, 64);
  EXPECT_EQ(probe->height, 64);

  handlers_.attachmentFileAccess.authorize({report.string()});
  const auto attachmentIcon = handlers_.serve(kFileScheme, fileIconURL(report.string()));
  ASSERT_TRUE(attachmentIcon);
  EXPECT_EQ(probeConversationImage(attachmentIcon->bytes)->width, 32);

  const std::string socketPath = (root() / "socket").string();
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, sizeof(address.sun_path) - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  EXPECT_EQ(codeOf(kLocalScheme, localIconURL(socketPath)), 6);
  ::close(listener);
  EXPECT_EQ(codeOf(kLocalScheme, localIconURL((root() / "missing.txt").string())), 5);
  EXPECT_EQ(codeOf(kLocalScheme, std::string(kLocalScheme) + "://icon/" + pathToken("//" + report.string())), 2);
  EXPECT_EQ(codeOf(kLocalScheme, std::string(kLocalScheme) + "://media/" + pathToken(report.string())), 1);
}

}  // namespace
}  // namespace wayfern
