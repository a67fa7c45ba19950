#include "app/agent_tools/image_generation/tool/executor/generated_image_file.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(GeneratedImageFile, AnExistingFileIsNeverReplacedAndNoTemporaryNameStays) {
  foundation::testing::TemporaryDirectory directory;
  const auto target = directory.path() / "imagegen-a.png";
  foundation::testing::writeTestFile(target, "earlier");
  EXPECT_EQ(writeFileExclusively(target, bytesOf("new")).error(), std::error_code(EEXIST, std::generic_category()));
  EXPECT_EQ(foundation::testing::readTestFile(target), "earlier");

  const auto saved = writeGeneratedImage(directory.path() / "made" / "generated_images", bytesOf("png"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(foundation::testing::readTestFile(*saved), "png");
  struct stat status {};
  ASSERT_EQ(::stat(saved->c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(status.st_nlink, 1u) << "the temporary name is gone";
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory.path())) entries += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace wayfern
