// Each fixture catalog fails in exactly one way, named by its file: "<code>.json" fails validation
// with that code, "projection.<code>.json" validates but fails projection, "decoding.*.json" fails
// reading.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/model_catalog/corvane_model_catalog.hpp"
#include "app/model_catalog/corvane_model_info_catalog.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/testing/build_paths.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kProjectionPrefix = "projection.";
constexpr std::string_view kDecodingPrefix = "decoding.";

TEST(CorvaneModelCatalogFixtures, EachFailsWithTheCodeItIsNamedFor) {
  std::size_t fixtureCount = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(foundation::testing::buildPath("CORVANE_MODEL_CATALOG_FIXTURES"))) {
    ++fixtureCount;
    const std::string name = entry.path().stem().string();
    const auto file = foundation::readRegularFile(entry.path(), 1 << 20);
    ASSERT_TRUE(file) << file.error().describe();
    const auto catalog = CorvaneModelInfoCatalog::decode(file->bytes);
    if (name.starts_with(kDecodingPrefix)) {
      EXPECT_FALSE(catalog.has_value()) << name;
      continue;
    }
    ASSERT_TRUE(catalog.has_value()) << name << ": " << catalog.error().message();
    const auto valid = catalog->validate();
    if (name.starts_with(kProjectionPrefix)) {
      ASSERT_TRUE(valid.has_value()) << name;
      const auto projected = catalog->project({});
      ASSERT_FALSE(projected.has_value()) << name;
      EXPECT_EQ(projected.error().code(), name.substr(kProjectionPrefix.size()));
      continue;
    }
    ASSERT_FALSE(valid.has_value()) << name;
    EXPECT_EQ(valid.error().code(), name);
  }
  EXPECT_GT(fixtureCount, 0u);
}

}  // namespace
}  // namespace wayfern
