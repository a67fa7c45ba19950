#include "app/account/tool_records/image_generation_referenced_file_authorization.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using AuthorizationCase = ImageGenerationReferenceAuthorizationFailure::Case;

TEST(ImageGenerationReferencedFileAuthorization, ReadsOnlyTheAdmittedFile) {
  foundation::testing::TemporaryDirectory directory;
  const auto image = directory.path() / "image.png";
  foundation::testing::writeTestFile(image, "png bytes");

  const auto admitted = ImageGenerationReferencedFileAuthorization::admit(image.string());
  ASSERT_TRUE(admitted.has_value());
  EXPECT_EQ(admitted->byteCount(), 9);
  EXPECT_TRUE(admitted->openAdmitted().has_value());

  // The path now names another file of the same size: refused.
  const auto replacement = directory.path() / "replacement.png";
  foundation::testing::writeTestFile(replacement, "other png");
  std::filesystem::rename(replacement, image);
  EXPECT_EQ(admitted->openAdmitted().error().kind(), AuthorizationCase::identityChanged);

  std::filesystem::remove(image);
  EXPECT_EQ(admitted->openAdmitted().error().kind(), AuthorizationCase::unavailable);
}

TEST(ImageGenerationReferencedFileAuthorization, AdmitsOnlyAbsolutePathsOfRegularFiles) {
  foundation::testing::TemporaryDirectory directory;
  EXPECT_EQ(ImageGenerationReferencedFileAuthorization::admit("relative.png").error().kind(),
            AuthorizationCase::invalidPath);
  EXPECT_EQ(ImageGenerationReferencedFileAuthorization::admit(directory.path().string()).error().kind(),
            AuthorizationCase::unavailable);
  EXPECT_EQ(ImageGenerationReferencedFileAuthorization::admit((directory.path() / "missing").string()).error().kind(),
            AuthorizationCase::unavailable);
}

}  // namespace
}  // namespace wayfern
