// The catalog shipped in the application's resources must load, validate and offer reasoning levels
// for every model, or the agent runtime cannot start.
#include <gtest/gtest.h>

#include <string>

#include "app/account/model_catalog/corvane_model_info_catalog.hpp"
#include "app/account/model_catalog/corvane_reasoning_presets.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

TEST(PackagedCorvaneModelCatalog, ValidatesAndEveryModelHasReasoningLevels) {
  const auto file = foundation::readRegularFile(CORVANE_MODEL_CATALOG_RESOURCE, 1 << 20);
  ASSERT_TRUE(file) << file.error().describe();
  const auto json = foundation::readJson(file->bytes);
  ASSERT_TRUE(json.has_value()) << foundation::describe(json.error());
  const auto catalog = foundation::decodeJSON<CorvaneModelInfoCatalog>(*json);
  ASSERT_TRUE(catalog.has_value()) << catalog.error().message();

  const auto valid = catalog->validate();
  EXPECT_TRUE(valid.has_value()) << valid.error().plainText();
  ASSERT_FALSE(catalog->data.empty());
  for (const auto& model : catalog->data) {
    const auto resolution = CorvaneAgentModelCompatibilityResolution::resolve(model);
    EXPECT_FALSE(resolution.supportedReasoningLevels.empty()) << model.requestName;
    EXPECT_FALSE(resolution.defaultReasoningLevel.empty()) << model.requestName;
  }
}

}  // namespace
}  // namespace wayfern
