#include "app/agent_runtime/process/model_catalog/macos_corvane_bundled_model_catalog_loader.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "foundation/testing/failing_files.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;
using LoadFailure = MacOSCorvaneBundledModelCatalogLoadFailure;
using ValidationFailure = CorvaneModelInfoCatalogValidationFailure;

constexpr std::string_view kValidCatalog = R"({
  "auto_review_model_request_name": "nlm-6-luna",
  "memory_extraction_model_request_name": "nlm-5.6-sol",
  "memory_consolidation_model_request_name": "nlm-5.6-sol",
  "data": [
    {"name": "Luna", "request_name": "nlm-6-luna", "display_name": "NLM 6 Luna", "description": "Fast",
     "api_type": "dovuve-responses", "context_window": 400000, "max_output": null,
     "model_attr": {"reasoning": true, "input": ["text"]}},
    {"name": "Sol", "request_name": "nlm-5.6-sol", "display_name": "NLM 5.6 Sol", "description": "Balanced",
     "api_type": "dovuve-responses", "context_window": 272000, "max_output": 128000,
     "model_attr": {"reasoning": true, "input": ["text", "image"]}}
  ]
})";

class MacOSCorvaneBundledModelCatalogLoaderTest : public ::testing::Test {
 protected:
  fs::path catalogPath() const { return resources_.path() / "CorvaneModelCatalog.json"; }
  MacOSCorvaneBundledModelCatalogLoader loader(bool environmentMatches = true) const {
    return {catalogPath(), environmentMatches};
  }

  TemporaryDirectory resources_;
};

TEST_F(MacOSCorvaneBundledModelCatalogLoaderTest, LoadsAValidCatalog) {
  writeTestFile(catalogPath(), kValidCatalog);
  const auto catalog = loader().loadCatalog();
  ASSERT_TRUE(catalog.has_value()) << catalog.error().plainText();
  EXPECT_EQ(catalog->memoryExtractionModelRequestName, "nlm-5.6-sol");
  ASSERT_EQ(catalog->data.size(), 2u);
  EXPECT_FALSE(catalog->data[0].maxOutput.has_value());
  EXPECT_EQ(catalog->data[1].maxOutput, 128000);
}

TEST_F(MacOSCorvaneBundledModelCatalogLoaderTest, EnvironmentMismatchTouchesNothing) {
  // A file that is no JSON, behind a directory no one but root may enter: any look at it would end
  // in another failure (decodingFailed even for root).
  const fs::path locked = resources_.path() / "locked";
  writeTestFile(locked / "CorvaneModelCatalog.json", "not json");
  fs::permissions(locked, fs::perms::none);
  const MacOSCorvaneBundledModelCatalogLoader mismatched{locked / "CorvaneModelCatalog.json", false};
  EXPECT_EQ(mismatched.loadCatalog().error(), LoadFailure::environmentMismatch());
  EXPECT_EQ(loader(false).loadCatalog().error(), LoadFailure::environmentMismatch());
  fs::permissions(locked, fs::perms::owner_all);

  writeTestFile(catalogPath(), kValidCatalog);
  EXPECT_EQ(loader(false).loadCatalog().error(), LoadFailure::environmentMismatch());
}

TEST_F(MacOSCorvaneBundledModelCatalogLoaderTest, FileFailures) {
  const std::string path = catalogPath().string();

  EXPECT_EQ(loader().loadCatalog().error(), LoadFailure::catalogMissing(path));

  fs::create_symlink(resources_.path() / "nowhere.json", catalogPath());
  EXPECT_EQ(loader().loadCatalog().error(), LoadFailure::catalogMissing(path)) << "dangling link";
  fs::remove(catalogPath());

  fs::create_directory(catalogPath());
  EXPECT_EQ(loader().loadCatalog().error(), LoadFailure::readFailed(path, EISDIR));
  fs::remove(catalogPath());

  ASSERT_EQ(::mkfifo(catalogPath().c_str(), 0600), 0);
  EXPECT_EQ(loader().loadCatalog().error(), LoadFailure::readFailed(path, EINVAL)) << "named pipe";
  fs::remove(catalogPath());
}

TEST_F(MacOSCorvaneBundledModelCatalogLoaderTest, UnreadableFile) {
  // A mode that forbids reading does not stop root, so the refusal comes through the loader's reader.
  writeTestFile(catalogPath(), kValidCatalog);
  auto unreadable = loader();
  unreadable.readFile = foundation::testing::readFailingWith(foundation::FileReadFailure::Kind::openFailed, EACCES);
  EXPECT_EQ(unreadable.loadCatalog().error(), LoadFailure::readFailed(catalogPath().string(), EACCES));
}

TEST_F(MacOSCorvaneBundledModelCatalogLoaderTest, ContentFailures) {
  struct Case {
    const char* label;
    std::string content;
    LoadFailure expected;
  };
  const std::string path = catalogPath().string();
  std::string unknownReviewModel(kValidCatalog);
  unknownReviewModel.replace(unknownReviewModel.find("\"nlm-6-luna\""), 12, "\"nlm-9\"");
  std::string emptyList = R"({"auto_review_model_request_name": "a", "memory_extraction_model_request_name": "a",
    "memory_consolidation_model_request_name": "a", "data": []})";
  const Case cases[] = {
      {"empty file", "", LoadFailure::decodingFailed(path)},
      {"not JSON", "{\"data\": [", LoadFailure::decodingFailed(path)},
      {"a list", "[]", LoadFailure::decodingFailed(path)},
      {"member missing", R"({"data": []})", LoadFailure::decodingFailed(path)},
      {"unknown api type", std::string(kValidCatalog).replace(std::string(kValidCatalog).find("dovuve-responses"), 16,
                                                               "dovuve-chat"),
       LoadFailure::decodingFailed(path)},
      {"no models", emptyList, LoadFailure::invalidCatalog(ValidationFailure::modelsEmpty())},
      {"review model not listed", unknownReviewModel,
       LoadFailure::invalidCatalog(ValidationFailure::autoReviewModelNotFound("nlm-9"))},
  };
  for (const auto& testCase : cases) {
    writeTestFile(catalogPath(), testCase.content);
    const auto catalog = loader().loadCatalog();
    ASSERT_FALSE(catalog.has_value()) << testCase.label;
    EXPECT_EQ(catalog.error(), testCase.expected) << testCase.label << ": " << catalog.error().plainText();
  }
}

TEST(MacOSCorvaneBundledModelCatalogLoadFailure, TextFormsAndAppServerFailures) {
  struct Case {
    LoadFailure failure;
    std::string plain;
    VadedAppServerFailure appServerFailure;
  };
  const Case cases[] = {
      {LoadFailure::catalogMissing("/r/C.json"), R"(catalogMissing(path: "/r/C.json"))",
       VadedAppServerFailure::agentModelCatalogSourceMissing("/r/C.json")},
      {LoadFailure::readFailed("/r/C.json", EACCES), R"(readFailed(path: "/r/C.json", code: 13))",
       VadedAppServerFailure::agentModelCatalogReadFailed("/r/C.json", EACCES)},
      {LoadFailure::decodingFailed("/r/C.json"), R"(decodingFailed(path: "/r/C.json"))",
       VadedAppServerFailure::agentModelCatalogDecodingFailed("/r/C.json")},
      {LoadFailure::invalidCatalog(ValidationFailure::memoryExtractionModelNotFound("m")),
       R"(invalidCatalog(failure: Wayfern.CorvaneModelInfoCatalogValidationFailure.memoryExtractionModelNotFound(requestName: "m")))",
       VadedAppServerFailure::agentModelCatalogInvalid()},
      {LoadFailure::environmentMismatch(), "environmentMismatch", VadedAppServerFailure::agentModelCatalogInvalid()},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(testCase.failure.plainText(), testCase.plain);
    EXPECT_EQ(testCase.failure.qualifiedText(), "Wayfern.MacOSCorvaneBundledModelCatalogLoadFailure." + testCase.plain);
    EXPECT_EQ(vadedAppServerFailure(testCase.failure), testCase.appServerFailure) << testCase.plain;
  }
  EXPECT_NE(LoadFailure::invalidCatalog(ValidationFailure::modelsEmpty()),
            LoadFailure::invalidCatalog(ValidationFailure::nameInvalid()));
}

}  // namespace
}  // namespace wayfern
