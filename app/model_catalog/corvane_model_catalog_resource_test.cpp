// The catalog shipped in the application's resources must load, validate, offer reasoning levels for
// every model and project into a valid model catalog, or the agent runtime cannot start.
#include <gtest/gtest.h>

#include <string>

#include "app/model_catalog/corvane_model_catalog.hpp"
#include "app/model_catalog/corvane_model_families.hpp"
#include "app/model_catalog/corvane_model_info_catalog.hpp"
#include "app/model_catalog/corvane_reasoning_presets.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/testing/build_paths.hpp"

namespace wayfern {
namespace {

TEST(PackagedCorvaneModelCatalog, ValidatesAndEveryModelHasReasoningLevels) {
  const auto file =
      foundation::readRegularFile(foundation::testing::buildPath("CORVANE_MODEL_CATALOG_RESOURCE"), 1 << 20);
  ASSERT_TRUE(file) << file.error().describe();
  const auto catalog = CorvaneModelInfoCatalog::decode(file->bytes);
  ASSERT_TRUE(catalog.has_value()) << catalog.error().message();

  const auto valid = catalog->validate();
  EXPECT_TRUE(valid.has_value()) << valid.error().plainText();
  ASSERT_FALSE(catalog->data.empty());
  for (const auto& model : catalog->data) {
    const auto resolution = CorvaneAgentModelCompatibilityResolution::resolve(model);
    EXPECT_FALSE(resolution.supportedReasoningLevels.empty()) << model.requestName;
    EXPECT_FALSE(resolution.defaultReasoningLevel.empty()) << model.requestName;
  }
  const auto projected = catalog->project(corvaneToolDiscoveryModels(std::string(productionModelRouterBaseURL())));
  ASSERT_TRUE(projected.has_value()) << projected.error().plainText();
  EXPECT_EQ(projected->revision, catalog->fingerprintRevision());
}

}  // namespace
}  // namespace wayfern
