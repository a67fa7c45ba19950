#include "app/conversation/page_bridge/document/conversation_page_globals.hpp"

#include <gtest/gtest.h>

#include "app/agent_runtime/infrastructure/instructions/agent_runtime_fixed_instructions.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

TEST(ConversationPageGlobals, FiveStatementsWithUpperCaseIdentifiers) {
  const ConversationDocumentGeneration generation{*foundation::Uuid::parse("0a1b2c3d-4e5f-4061-8273-94a5b6c7d8e9")};
  const ConversationTransferEpoch epoch{*foundation::Uuid::parse("ffffffff-0000-4000-8000-000000000001")};
  EXPECT_EQ(conversationPageGlobalsScript(generation, epoch, "{\"\\/r\\/SKILL.md\":\"computer\"}", WayfernLanguage::arabic),
            "window.WayfernDocumentGeneration = \"0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9\";\n"
            "window.WayfernTransferEpoch = \"FFFFFFFF-0000-4000-8000-000000000001\";\n"
            "window.WayfernDiagnosticsEnabled = false;\n"
            "window.WayfernPreparationPaths = {\"\\/r\\/SKILL.md\":\"computer\"};\n"
            "window.WayfernLanguage = \"ar\";");
}

TEST(ConversationPageGlobals, RightToLeftOnlyForArabicAndHebrew) {
  for (const WayfernLanguage language : foundation::allCases<WayfernLanguage>()) {
    const std::string_view code = localeIdentifier(language);
    EXPECT_EQ(isRightToLeft(language), code == "ar" || code == "he") << code;
  }
}

TEST(ConversationPreparationPaths, BrowserAndComputerSkillsOnly) {
  foundation::testing::TemporaryDirectory resources;
  EXPECT_EQ(conversationPreparationPathsJSON(resources.path()), "{}");

  for (const auto kind : AgentRuntimeFixedInstructions::kAllKinds) {
    foundation::testing::writeTestFile(
        resources.path() / AgentRuntimeFixedInstructions::resourceFileName(kind),
        "---\nname: " + std::string(AgentRuntimeFixedInstructions::rawValue(kind)) + "\n---\nUse it well.\n");
  }
  std::string root = resources.path().string();
  std::string escaped;
  for (const char character : root) escaped += character == '/' ? std::string("\\/") : std::string(1, character);
  EXPECT_EQ(conversationPreparationPathsJSON(resources.path()),
            "{\"" + escaped + "\\/BrowserSkill.md\":\"browser\",\"" + escaped + "\\/SKILL.md\":\"computer\"}");
}

}  // namespace
}  // namespace wayfern
