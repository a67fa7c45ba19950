#include "app/agent_tools/image_generation/macos_image_generation_reference_authorization_store.hpp"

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
  MacOSImageGenerationReferenceAuthorizationStore store;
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
  MacOSImageGenerationReferenceAuthorizationStore store;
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

}  // namespace
}  // namespace wayfern
