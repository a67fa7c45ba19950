#include "app/agent_runtime/process/model_catalog/macos_vaded_corvane_agent_model_catalog_preparation.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "app/agent_runtime/process/testing/agent_model_catalog_test_support.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using foundation::Json;
using foundation::JsonObject;
using foundation::testing::permissionBits;
using foundation::testing::readTestFile;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;

constexpr std::string_view kPreviousCatalog = R"({"models":[]})";

// What the test packages as the instruction catalog, and what the build believes it packaged.
struct Packaging {
  std::string instructionText;
  VadedModelInstructionBuildValues buildValues;
};

Packaging packagingOf(const Json& instructions) {
  auto text = testing::instructionCatalogText(instructions);
  auto values = testing::buildValuesFor(text);
  return {std::move(text), std::move(values)};
}

JsonObject& instructionModels(Json& instructions) { return *instructions.ifObject()->at("models").ifObject(); }

struct GenerationFailureCase {
  std::string name;
  std::function<void(Packaging&)> changePackaging = [](Packaging&) {};
  std::function<void(CorvaneModelInfoCatalog&)> changeCatalog = [](CorvaneModelInfoCatalog&) {};
};

Packaging packagingWith(const std::function<void(Json&)>& change) {
  auto instructions = testing::testInstructionCatalogJSON();
  change(instructions);
  return packagingOf(instructions);
}

std::vector<GenerationFailureCase> generationFailureCases() {
  return {
      {.name = "instruction catalog differs from the built one by one byte",
       .changePackaging =
           [](Packaging& packaging) {
             const auto at = packaging.instructionText.find("Answer briefly.");
             packaging.instructionText[at] = 'a';
           }},
      {.name = "instruction catalog is not JSON",
       .changePackaging = [](Packaging& packaging) { packaging = {"not json", testing::buildValuesFor("not json")}; }},
      {.name = "instruction catalog lacks its source commit",
       .changePackaging =
           [](Packaging& packaging) {
             packaging = packagingWith([](Json& instructions) { instructions.ifObject()->erase("sourceCommit"); });
           }},
      {.name = "instruction catalog is of another runtime version",
       .changePackaging =
           [](Packaging& packaging) {
             packaging = packagingWith(
                 [](Json& instructions) { instructions.ifObject()->at("runtimeVersion") = "0.155.0"; });
           }},
      {.name = "instruction catalog is of another source commit",
       .changePackaging =
           [](Packaging& packaging) {
             packaging.buildValues.sourceCommit = "ffffffffffffffffffffffffffffffffffffffff";
           }},
      {.name = "instruction catalog is of another runtime binary",
       .changePackaging =
           [](Packaging& packaging) {
             packaging.buildValues.sourceBinarySHA256 =
                 "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff";
           }},
      {.name = "an instruction template is only white space",
       .changePackaging =
           [](Packaging& packaging) {
             packaging = packagingWith([](Json& instructions) {
               instructionModels(instructions).at("nlm-5.6-terra") = testing::instructionTemplateJSON(" \n\t\u3000");
             });
           }},
      {.name = "an instruction key is missing",
       .changePackaging =
           [](Packaging& packaging) {
             packaging = packagingWith(
                 [](Json& instructions) { instructionModels(instructions).erase("nlm-5.6-luna"); });
           }},
      {.name = "a reasoning model without reasoning levels",
       .changeCatalog =
           [](CorvaneModelInfoCatalog& catalog) {
             catalog.data.push_back(testing::modelInfo("nlm-7-nova", "NLM 7 Nova", "Unlisted", {"text"}, 1000));
           }},
      {.name = "a model without instructions",
       .changeCatalog =
           [](CorvaneModelInfoCatalog& catalog) {
             catalog.data.push_back(
                 testing::modelInfo("plain-chat", "Plain chat", "No reasoning", {"text"}, 1000, /*reasoning=*/false));
           }},
      {.name = "two models with one request name",
       .changeCatalog = [](CorvaneModelInfoCatalog& catalog) { catalog.data.push_back(catalog.data.front()); }},
      {.name = "the automatic review names no model",
       .changeCatalog = [](CorvaneModelInfoCatalog& catalog) { catalog.autoReviewModelRequestName = "nlm-6-luna"; }},
      {.name = "no models",
       .changeCatalog = [](CorvaneModelInfoCatalog& catalog) { catalog.data.clear(); }},
  };
}

class AgentModelCatalogPreparationTest : public ::testing::Test {
 protected:
  std::filesystem::path instructionURL() const { return directory_.path() / "VadedModelInstructions.json"; }
  std::filesystem::path destinationURL() const { return directory_.path() / "home" / "corvane-agent-models.json"; }

  MacOSVadedCorvaneAgentModelCatalogPreparation preparationFor(const Packaging& packaging,
                                                               const std::filesystem::path& destination) const {
    writeTestFile(instructionURL(), packaging.instructionText);
    return MacOSVadedCorvaneAgentModelCatalogPreparation(
        MacOSVadedCorvaneAgentModelCatalogWriter(destination, instructionURL(), {}, packaging.buildValues));
  }

  TemporaryDirectory directory_;
};

TEST_F(AgentModelCatalogPreparationTest, WritesTheEncodedCatalog) {
  const auto preparation = preparationFor(packagingOf(testing::testInstructionCatalogJSON()), destinationURL());
  writeTestFile(destinationURL(), kPreviousCatalog);

  const auto prepared = preparation.prepare(testing::testModelInfoCatalog());

  ASSERT_TRUE(prepared) << prepared.error().plainText();
  EXPECT_EQ(readTestFile(destinationURL()), *preparation.writer().encodeCatalog(testing::testModelInfoCatalog()));
  EXPECT_EQ(permissionBits(destinationURL()), 0600u);
}

TEST_F(AgentModelCatalogPreparationTest, EveryGenerationFailureIsAnInvalidCatalogAndLeavesThePreviousFile) {
  for (const auto& failureCase : generationFailureCases()) {
    SCOPED_TRACE(failureCase.name);
    auto packaging = packagingOf(testing::testInstructionCatalogJSON());
    failureCase.changePackaging(packaging);
    auto catalog = testing::testModelInfoCatalog();
    failureCase.changeCatalog(catalog);
    writeTestFile(destinationURL(), kPreviousCatalog);
    std::filesystem::permissions(destinationURL(), std::filesystem::perms::owner_read);
    const auto preparation = preparationFor(packaging, destinationURL());

    const auto encoded = preparation.writer().encodeCatalog(catalog);
    const auto prepared = preparation.prepare(catalog);

    ASSERT_FALSE(encoded);
    EXPECT_EQ(encoded.error(), MacOSVadedCorvaneAgentModelCatalogWriterFailure::catalogInvalid());
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error(), VadedAppServerFailure::agentModelCatalogInvalid());
    EXPECT_EQ(readTestFile(destinationURL()), kPreviousCatalog);
    EXPECT_EQ(permissionBits(destinationURL()), 0400u);
    std::filesystem::remove(destinationURL());
  }
}

TEST_F(AgentModelCatalogPreparationTest, AnUnreadableInstructionCatalogIsAnInvalidCatalog) {
  const auto preparation = preparationFor(packagingOf(testing::testInstructionCatalogJSON()), destinationURL());
  std::filesystem::remove(instructionURL());

  const auto prepared = preparation.prepare(testing::testModelInfoCatalog());

  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error(), VadedAppServerFailure::agentModelCatalogInvalid());
  EXPECT_FALSE(std::filesystem::exists(destinationURL()));
}

TEST_F(AgentModelCatalogPreparationTest, AWriteFailureKeepsThePathAndTheSystemErrorNumber) {
  const auto missingHome = directory_.path() / "missing-home" / "corvane-agent-models.json";
  const auto preparation = preparationFor(packagingOf(testing::testInstructionCatalogJSON()), missingHome);

  const auto prepared = preparation.prepare(testing::testModelInfoCatalog());

  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error(), VadedAppServerFailure::agentModelCatalogWriteFailed(missingHome.string(), ENOENT));
}

}  // namespace
}  // namespace wayfern
