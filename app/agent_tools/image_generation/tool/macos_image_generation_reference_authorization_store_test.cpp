#include "app/agent_tools/image_generation/tool/macos_image_generation_reference_authorization_store.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using Failure = ImageGenerationReferenceAuthorizationFailure;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;

ThreadID threadNamed(std::string_view text) { return ThreadID::initValidatingAppServerValue(text).value(); }
AgentTurnID turnNamed(std::string_view text) { return AgentTurnID::initValidatingAppServerValue(text).value(); }

TEST(ImageGenerationReferenceAuthorization, NormalisesOnlyAbsolutePaths) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {"/a/./b/../c", "/a/c"}, {"/a//b/", "/a/b"}, {"/", "/"}, {"/..", "/"},
      {"relative/a", std::nullopt}, {"", std::nullopt}, {std::string("/a\0b", 4), std::nullopt},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(normalizedReferencePath(path), expected) << path;
}

TEST(ImageGenerationReferenceAuthorization, AuthorisesNonEmptyRegularFilesByIdentity) {
  TemporaryDirectory directory;
  const auto image = (directory.path() / "image.png").string();
  const auto empty = (directory.path() / "empty.png").string();
  const auto link = (directory.path() / "link.png").string();
  writeTestFile(image, "png bytes");
  writeTestFile(empty, "");
  std::filesystem::create_symlink(image, link);

  const auto authorized = buildReferenceAuthorizations({image, image});
  ASSERT_TRUE(authorized);
  ASSERT_EQ(authorized->size(), 1u);
  EXPECT_EQ(authorized->at(image).byteCount, 9);

  const std::vector<std::pair<std::string, Failure>> refused{
      {image + "/../image.png", {Failure::Case::invalidPath, image + "/../image.png"}},
      {empty, {Failure::Case::unavailable, empty}},
      {link, {Failure::Case::unavailable, link}},
      {directory.path().string(), {Failure::Case::unavailable, directory.path().string()}},
      {(directory.path() / "missing.png").string(), {Failure::Case::unavailable, (directory.path() / "missing.png").string()}},
  };
  for (const auto& [path, failure] : refused) {
    EXPECT_EQ(buildReferenceAuthorizations({image, path}).error(), failure) << path;
  }
}

TEST(ImageGenerationReferenceAuthorization, KeepsPendingAndTurnImagesAndChangesNothingOnFailure) {
  TemporaryDirectory directory;
  const auto first = (directory.path() / "first.png").string();
  const auto second = (directory.path() / "second.png").string();
  writeTestFile(first, "1");
  writeTestFile(second, "22");
  MacOSImageGenerationReferenceAuthorizationStore store(directory.path() / "home");
  const auto thread = threadNamed("thread-1");
  const auto turn = turnNamed("turn-1");

  ASSERT_TRUE(store.stagePendingReferences(thread, {first}));
  EXPECT_FALSE(store.stagePendingReferences(thread, {second, "relative.png"}));
  EXPECT_EQ(store.pendingReferences(thread)->size(), 1u);
  ASSERT_TRUE(store.stagePendingReferences(thread, {}));
  EXPECT_TRUE(store.pendingReferences(thread)->empty()) << "a new turn start replaces the pending images";
  store.discardPendingReferences(thread);
  EXPECT_FALSE(store.pendingReferences(thread));

  ASSERT_TRUE(store.authorizeTurnReferences(thread, turn, {first}));
  ASSERT_TRUE(store.authorizeTurnReferences(thread, turn, {second}));
  EXPECT_FALSE(store.authorizeTurnReferences(thread, turn, {(directory.path() / "gone.png").string()}));
  const auto references = store.turnReferences(thread, turn);
  ASSERT_TRUE(references);
  EXPECT_EQ(references->size(), 2u) << "a steer adds to the turn's images";
}

TEST(ImageGenerationReferenceAuthorization, MovesPendingImagesToTheStartedTurnAndDropsThemWhenItEnds) {
  TemporaryDirectory directory;
  const auto image = (directory.path() / "image.png").string();
  writeTestFile(image, "1");
  MacOSImageGenerationReferenceAuthorizationStore store(directory.path() / "home");
  const auto thread = threadNamed("thread-1");
  const auto withImage = turnNamed("turn-1");
  const auto withoutImage = turnNamed("turn-2");

  ASSERT_TRUE(store.stagePendingReferences(thread, {image}));
  store.activatePendingReferences(thread, withImage);
  EXPECT_FALSE(store.pendingReferences(thread));
  EXPECT_EQ(store.turnReferences(thread, withImage)->size(), 1u);
  store.activatePendingReferences(thread, withoutImage);
  EXPECT_TRUE(store.turnReferences(thread, withoutImage)->empty()) << "a turn without images gets an empty set";

  store.dropTurnReferences(thread, withImage);
  EXPECT_FALSE(store.turnReferences(thread, withImage));
  ASSERT_TRUE(store.stagePendingReferences(thread, {image}));
  store.revokeAll();
  EXPECT_FALSE(store.pendingReferences(thread));
  EXPECT_FALSE(store.turnReferences(thread, withoutImage));
}

TEST(ImageGenerationReferenceAuthorization, ACallGetsTheTurnsPinnedIdentitiesAndExaminesOtherPathsLive) {
  TemporaryDirectory directory;
  const auto attached = (directory.path() / "attached.png").string();
  const auto other = (directory.path() / "other.jpg").string();
  writeTestFile(attached, "first");
  writeTestFile(other, "jpeg");
  MacOSImageGenerationReferenceAuthorizationStore store(directory.path() / "home");
  const auto thread = threadNamed("thread-1");
  const auto turn = turnNamed("turn-1");
  ASSERT_TRUE(store.stagePendingReferences(thread, {attached}));
  store.activatePendingReferences(thread, turn);
  const auto pinned = store.turnReferences(thread, turn)->at(attached);

  // The attached file is replaced after the turn was submitted: the call still gets the identity it had.
  std::filesystem::remove(attached);
  writeTestFile(attached, "replaced, longer");
  const auto authorized = store.referencedFileAuthorizations(thread, turn, {attached, other, attached});
  ASSERT_TRUE(authorized);
  ASSERT_EQ(authorized->size(), 3u);
  EXPECT_EQ(authorized->at(0), pinned);
  EXPECT_EQ(authorized->at(1).byteCount, 4) << "a path never attached is examined live";
  EXPECT_EQ(authorized->at(2), pinned) << "a path named twice is listed twice";
  EXPECT_TRUE(store.referencedFileAuthorizations(thread, turn, {})->empty());

  // Once the turn completed, its paths are examined live too.
  store.dropTurnReferences(thread, turn);
  EXPECT_EQ(store.referencedFileAuthorizations(thread, turn, {attached})->front().byteCount, 16);
  const auto missing = (directory.path() / "missing.png").string();
  EXPECT_EQ(store.referencedFileAuthorizations(thread, turn, {other, missing}).error(),
            (Failure{Failure::Case::unavailable, missing}));
  EXPECT_EQ(store.referencedFileAuthorizations(thread, turn, {"/a/../b.png"}).error(),
            (Failure{Failure::Case::invalidPath, "/a/../b.png"}));
}

TEST(ImageGenerationReferenceAuthorization, GeneratedImagesAreReadInsideTheirDirectoryWithoutFollowingLinks) {
  TemporaryDirectory directory;
  const auto home = directory.path() / "home";
  const auto generated = home / "generated_images" / "imagegen-a.PNG";
  writeTestFile(generated, "png");
  const auto thread = threadNamed("thread-1");
  const auto turn = turnNamed("turn-1");
  {
    MacOSImageGenerationReferenceAuthorizationStore store(home);
    EXPECT_EQ(store.referencedFileAuthorizations(thread, turn, {generated.string()})->front().byteCount, 3);
  }
  // The generated images directory replaced by a link to one holding the same file name.
  const auto elsewhere = directory.path() / "elsewhere";
  std::filesystem::rename(home / "generated_images", elsewhere);
  std::filesystem::create_directory_symlink(elsewhere, home / "generated_images");
  MacOSImageGenerationReferenceAuthorizationStore store(home);
  EXPECT_EQ(store.referencedFileAuthorizations(thread, turn, {generated.string()}).error(),
            (Failure{Failure::Case::unavailable, generated.string()}));
}

}  // namespace
}  // namespace wayfern
