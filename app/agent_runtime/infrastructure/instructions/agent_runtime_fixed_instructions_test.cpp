#include "app/agent_runtime/infrastructure/instructions/agent_runtime_fixed_instructions.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/failing_files.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using foundation::testing::readTestFile;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;
using InstructionsKind = AgentRuntimeFixedInstructions::Kind;
using FixedInstructionsFailure = AgentRuntimeFixedInstructionsFailure;

constexpr std::string_view kWatch = "corvane-talvo-watch-v1";

std::string document(std::string_view rawValue, std::string_view body) {
  return "---\nname: " + std::string(rawValue) + "\ndescription: How to use the tool.\n---\n" + std::string(body);
}

// "/" escaped as "\/", as the path appears inside its JSON string.
std::string slashEscaped(std::string text) {
  for (std::size_t at = text.find('/'); at != std::string::npos; at = text.find('/', at + 2)) text.insert(at, "\\");
  return text;
}

class FixedInstructionsTest : public ::testing::Test {
 protected:
  fs::path root() const { return directory_.path(); }

  // Writes all four documents, each with a body of its own.
  void writeAllKinds() const {
    for (const InstructionsKind kind : AgentRuntimeFixedInstructions::kAllKinds) {
      const auto rawValue = AgentRuntimeFixedInstructions::rawValue(kind);
      writeTestFile(root() / AgentRuntimeFixedInstructions::resourceFileName(kind),
                    document(rawValue, "Body of " + std::string(rawValue) + "\n"));
    }
  }

  TemporaryDirectory directory_;
};

TEST_F(FixedInstructionsTest, LoadsTheDeclaredSkillWithItsRevisionAndPath) {
  writeTestFile(root() / "WatchSkill.md", "---\nname: corvane-talvo-watch-v1\n---\nWait well.\n");

  const auto loaded = loadWatch(root());

  ASSERT_TRUE(loaded.has_value()) << loaded.error().plainText();
  EXPECT_EQ(loaded->kind(), InstructionsKind::watch);
  EXPECT_EQ(loaded->text(), "Wait well.");
  EXPECT_EQ(loaded->revision(), "9dceb5b41e78affbfef6767e7e3841900040138512f9c5784d25b868552b4dc6");
  EXPECT_EQ(loaded->resourceURL(), root() / "WatchSkill.md");
  EXPECT_EQ(loaded->resourcePathJSON(), "\"" + slashEscaped((root() / "WatchSkill.md").string()) + "\"");
}

TEST_F(FixedInstructionsTest, BodyIsWhatFollowsTheFirstClosingDelimiterTrimmedOfUnicodeWhiteSpace) {
  struct Case {
    std::string name;
    std::string content;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"blanks and line breaks", document(kWatch, "\n\n \t Wait.\n  Then go on. \r\n\n"), "Wait.\n  Then go on."},
      {"no-break and ideographic spaces", document(kWatch, "\u00A0\u3000Wait.\u2028\u0085"), "Wait."},
      {"zero-width space is not white space", document(kWatch, "\u200B\n"), "\u200B"},
      {"later delimiters belong to the body", document(kWatch, "A\n---\nB\n"), "A\n---\nB"},
      {"name line after the front matter", "---\ndescription: d\n---\nBody\nname: corvane-talvo-watch-v1\n",
       "Body\nname: corvane-talvo-watch-v1"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    writeTestFile(root() / "WatchSkill.md", testCase.content);
    const auto loaded = loadWatch(root());
    ASSERT_TRUE(loaded.has_value()) << loaded.error().plainText();
    EXPECT_EQ(loaded->text(), testCase.text);
  }
}

TEST_F(FixedInstructionsTest, ContentThatDoesNotDeclareTheSkillIsAnIdentityMismatch) {
  struct Case {
    std::string name;
    std::string content;
  };
  const std::vector<Case> cases = {
      {"byte-order mark", "\xEF\xBB\xBF" + document(kWatch, "Body")},
      {"carriage return in the opening line", "---\r\nname: corvane-talvo-watch-v1\n---\nBody"},
      {"no opening delimiter", "name: corvane-talvo-watch-v1\n---\nBody"},
      {"another kind's name", document("corvane-talvo-browser-v1", "Body")},
      {"name with trailing blank", "---\nname: corvane-talvo-watch-v1 \n---\nBody"},
      {"name line not ended", "---\ndescription: d\n---\nBody\nname: corvane-talvo-watch-v1"},
      {"no closing delimiter", "---\nname: corvane-talvo-watch-v1\nBody\n"},
      {"opening delimiter cannot close itself", "---\n---\nBody\nname: corvane-talvo-watch-v1\n"},
      {"blank lines after the closing delimiter", "---\nname: corvane-talvo-watch-v1\n---\n\n\n  \n"},
      {"nothing after the closing delimiter", "---\nname: corvane-talvo-watch-v1\n---\n"},
      {"not UTF-8", document(kWatch, "Body \xC3\x28")},
      {"empty file", ""},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    writeTestFile(root() / "WatchSkill.md", testCase.content);
    const auto loaded = loadWatch(root());
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(),
              FixedInstructionsFailure::identityMismatch(std::string(kWatch), (root() / "WatchSkill.md").string()));
  }
}

TEST_F(FixedInstructionsTest, AnUnknownRawValueIsAnIdentityMismatchEvenWhenTheDocumentDeclaresIt) {
  writeTestFile(root() / "Other.md", document("corvane-talvo-other-v1", "Body"));

  const auto loaded = AgentRuntimeFixedInstructions::load("corvane-talvo-other-v1", "Other.md", root());

  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error(),
            FixedInstructionsFailure::identityMismatch("corvane-talvo-other-v1", (root() / "Other.md").string()));
}

TEST_F(FixedInstructionsTest, FailuresCarryTheJoinedPathAndTheValueItsStandardizedForm) {
  fs::create_directory(root() / "nested");
  const fs::path unstandardized = root() / "nested" / ".." / "." / "";

  const auto missing = loadComputer(unstandardized);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), FixedInstructionsFailure::resourceMissing((unstandardized / "SKILL.md").string()));

  writeTestFile(root() / "SKILL.md", document("corvane-talvo-computer-v1", "Body"));
  const auto loaded = loadComputer(unstandardized);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().plainText();
  EXPECT_EQ(loaded->resourceURL(), root() / "SKILL.md");
}

TEST_F(FixedInstructionsTest, AFileTheProcessMayNotReadIsMissingAndAFailedReadIsUnreadable) {
  writeTestFile(root() / "BrowserSkill.md", document("corvane-talvo-browser-v1", "Body"));
  const std::string path = (root() / "BrowserSkill.md").string();

  // Permissions do not stop a superuser, so the readability answer comes through the reader.
  SkillDocumentReader notReadable = SkillDocumentReader::system();
  notReadable.isReadable = [](const fs::path&) { return false; };
  const auto refused = loadBrowser(root(), notReadable);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), FixedInstructionsFailure::resourceMissing(path));

  SkillDocumentReader failingRead = SkillDocumentReader::system();
  failingRead.read = foundation::testing::readFailingWith(foundation::FileReadFailure::Kind::readFailed, EIO);
  const auto failed = loadBrowser(root(), failingRead);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), FixedInstructionsFailure::resourceUnreadable(path));
}

TEST_F(FixedInstructionsTest, ADirectoryInPlaceOfTheDocumentIsUnreadable) {
  fs::create_directory(root() / "PresentationSkill.md");

  const auto loaded = loadPresentation(root());

  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error(), FixedInstructionsFailure::resourceUnreadable((root() / "PresentationSkill.md").string()));
}

TEST_F(FixedInstructionsTest, APathWithoutAJsonTextFormIsUnreadable) {
  const fs::path notUTF8 = root() / "resources-\xFF";
  writeTestFile(notUTF8 / "WatchSkill.md", document(kWatch, "Body"));

  const auto loaded = loadWatch(notUTF8);

  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error(), FixedInstructionsFailure::resourceUnreadable((notUTF8 / "WatchSkill.md").string()));
}

TEST_F(FixedInstructionsTest, QuotesAndBackslashesOfThePathAreEscapedInTheBlock) {
  const fs::path quoted = root() / "a \"quoted\" b\\c";
  writeTestFile(quoted / "WatchSkill.md", document(kWatch, "Body"));

  const auto loaded = loadWatch(quoted);

  ASSERT_TRUE(loaded.has_value()) << loaded.error().plainText();
  const std::string expected = "\"" + slashEscaped(root().string()) + "\\/a \\\"quoted\\\" b\\\\c\\/WatchSkill.md\"";
  EXPECT_EQ(loaded->resourcePathJSON(), expected);
  EXPECT_EQ(foundation::readJson(loaded->resourcePathJSON()), foundation::Json((quoted / "WatchSkill.md").string()));
  EXPECT_NE(loaded->requiredSkillInstructions().find("absolute path: " + expected + ".\n"), std::string::npos);
}

TEST_F(FixedInstructionsTest, RevisionFollowsEveryByteAndNothingElse) {
  const std::string original = document(kWatch, "Wait for the build.\n");
  writeTestFile(root() / "WatchSkill.md", original);
  const auto first = loadWatch(root());
  const auto again = loadWatch(root());
  ASSERT_TRUE(first.has_value() && again.has_value());
  EXPECT_EQ(*first, *again);
  EXPECT_EQ(first->requiredSkillInstructions(), again->requiredSkillInstructions());

  // A change in the front matter, or in white space that trimming drops, still changes the revision.
  for (const std::string& changed : {document(kWatch, "Wait for the build.\n\n"),
                                     std::string("---\nname: corvane-talvo-watch-v1\ndescription: How to use the tool!\n"
                                                 "---\nWait for the build.\n")}) {
    writeTestFile(root() / "WatchSkill.md", changed);
    const auto reloaded = loadWatch(root());
    ASSERT_TRUE(reloaded.has_value());
    EXPECT_EQ(reloaded->text(), first->text());
    EXPECT_NE(reloaded->revision(), first->revision());
    EXPECT_NE(reloaded->requiredSkillInstructions(), first->requiredSkillInstructions());
  }
}

TEST_F(FixedInstructionsTest, RequiredSkillBlockNamesRevisionUsageAndPathThenTheReadingRules) {
  writeTestFile(root() / "WatchSkill.md", "---\nname: corvane-talvo-watch-v1\n---\nWait well.\n");
  const auto loaded = loadWatch(root());
  ASSERT_TRUE(loaded.has_value());

  const std::string block = loaded->requiredSkillInstructions();

  const std::string head =
      "# Required skill: corvane-talvo-watch-v1 (revision "
      "9dceb5b41e78affbfef6767e7e3841900040138512f9c5784d25b868552b4dc6)\n"
      "Before using corvane_talvo_watch for a bounded wait in the current turn, read the complete skill at this "
      "JSON-encoded absolute path: " +
      loaded->resourcePathJSON() + ".\nUse the available file/Shell tool to read it.";
  EXPECT_TRUE(block.starts_with(head)) << block;
  const std::string rules = block.substr(head.size());
  EXPECT_EQ(rules.find('\n'), std::string::npos) << "the reading rules are one paragraph";
  for (const char* phrase : {"a fixed line range or truncated output is only a partial read",
                             "before the first relevant operation", "do not invent APIs",
                             "Reading the skill does not authorize an action.", "replace the outdated contract"}) {
    EXPECT_NE(rules.find(phrase), std::string::npos) << phrase;
  }
  EXPECT_EQ(block.find(loaded->text()), std::string::npos) << "the block points at the skill, it does not carry it";
}

TEST_F(FixedInstructionsTest, EachKindHasItsRawValueFileAndUsage) {
  struct Case {
    InstructionsKind kind;
    std::string_view rawValue;
    std::string_view fileName;
    std::string_view usageStart;
  };
  const std::vector<Case> cases = {
      {InstructionsKind::presentation, "corvane-talvo-presentation-v1", "PresentationSkill.md",
       "creating, editing, redesigning"},
      {InstructionsKind::computer, "corvane-talvo-computer-v1", "SKILL.md", "using corvane_talvo_desktop to inspect"},
      {InstructionsKind::watch, "corvane-talvo-watch-v1", "WatchSkill.md",
       "using corvane_talvo_watch for a bounded wait"},
      {InstructionsKind::browser, "corvane-talvo-browser-v1", "BrowserSkill.md",
       "using the Corvane Talvo browser program"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.rawValue);
    EXPECT_EQ(AgentRuntimeFixedInstructions::rawValue(testCase.kind), testCase.rawValue);
    EXPECT_EQ(AgentRuntimeFixedInstructions::kindFromRawValue(testCase.rawValue), testCase.kind);
    EXPECT_EQ(AgentRuntimeFixedInstructions::resourceFileName(testCase.kind), testCase.fileName);
    EXPECT_TRUE(AgentRuntimeFixedInstructions::usagePhrase(testCase.kind).starts_with(testCase.usageStart));
  }
  for (const char* near : {"Corvane-talvo-watch-v1", "corvane-talvo-watch-v1 ", "corvane-talvo-watch", "watch", ""}) {
    EXPECT_FALSE(AgentRuntimeFixedInstructions::kindFromRawValue(near).has_value()) << near;
  }
}

TEST_F(FixedInstructionsTest, LoadAllGivesTheFourKindsInOrderOrTheFirstFailure) {
  writeAllKinds();
  const auto all = AgentRuntimeFixedInstructions::loadAll(root());
  ASSERT_TRUE(all.has_value()) << all.error().plainText();
  ASSERT_EQ(all->size(), 4u);
  for (std::size_t index = 0; index < all->size(); ++index) {
    EXPECT_EQ((*all)[index].kind(), AgentRuntimeFixedInstructions::kAllKinds[index]);
  }

  fs::remove(root() / "SKILL.md");
  writeTestFile(root() / "WatchSkill.md", document("corvane-talvo-browser-v1", "Body"));
  const auto broken = AgentRuntimeFixedInstructions::loadAll(root());
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error(), FixedInstructionsFailure::resourceMissing((root() / "SKILL.md").string()));
}

TEST_F(FixedInstructionsTest, CollectingKeepsGoingAfterAFailure) {
  writeAllKinds();
  fs::remove(root() / "WatchSkill.md");
  std::vector<AgentRuntimeFixedInstructions> loaded;
  std::vector<FixedInstructionsFailure> failures;

  for (auto* loader : {&loadPresentation, &loadComputer, &loadWatch, &loadBrowser}) {
    collectFixedInstructions([&] { return loader(root(), SkillDocumentReader::system()); }, loaded, failures);
  }

  ASSERT_EQ(loaded.size(), 3u);
  EXPECT_EQ(loaded[0].kind(), InstructionsKind::presentation);
  EXPECT_EQ(loaded[1].kind(), InstructionsKind::computer);
  EXPECT_EQ(loaded[2].kind(), InstructionsKind::browser);
  EXPECT_EQ(failures, std::vector<FixedInstructionsFailure>{
                          FixedInstructionsFailure::resourceMissing((root() / "WatchSkill.md").string())});
}

TEST(FixedInstructionsFailureTest, TextFormsNameTheCaseAndItsFields) {
  EXPECT_EQ(FixedInstructionsFailure::resourceMissing("/r/SKILL.md").plainText(),
            "resourceMissing(path: \"/r/SKILL.md\")");
  EXPECT_EQ(FixedInstructionsFailure::identityMismatch("corvane-talvo-watch-v1", "/r/WatchSkill.md").qualifiedText(),
            "Wayfern.AgentRuntimeFixedInstructionsFailure.identityMismatch(expected: \"corvane-talvo-watch-v1\", "
            "path: \"/r/WatchSkill.md\")");
  EXPECT_NE(FixedInstructionsFailure::resourceMissing("/r/a.md"),
            FixedInstructionsFailure::resourceUnreadable("/r/a.md"));
}

// The documents the application ships: each declares its kind, and the revision is the digest of
// the file as shipped, the same on every load.
TEST(PackagedSkillDocumentsTest, LoadWithStableIdentitiesAndRevisions) {
  const fs::path resources = foundation::testing::buildPath("CT_SOURCE_RESOURCES");
  const auto first = AgentRuntimeFixedInstructions::loadAll(resources);
  ASSERT_TRUE(first.has_value()) << first.error().plainText();
  const auto second = AgentRuntimeFixedInstructions::loadAll(resources);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*first, *second);

  struct Expectation {
    InstructionsKind kind;
    std::string_view toolName;
  };
  const std::vector<Expectation> expectations = {{InstructionsKind::presentation, "load_workspace_dependencies"},
                                                 {InstructionsKind::computer, "corvane_talvo_desktop"},
                                                 {InstructionsKind::watch, "corvane_talvo_watch"},
                                                 {InstructionsKind::browser, "run_browser"}};
  ASSERT_EQ(first->size(), expectations.size());
  for (std::size_t index = 0; index < expectations.size(); ++index) {
    const auto& skill = (*first)[index];
    SCOPED_TRACE(AgentRuntimeFixedInstructions::rawValue(skill.kind()));
    EXPECT_EQ(skill.kind(), expectations[index].kind);
    const fs::path file = resources / AgentRuntimeFixedInstructions::resourceFileName(skill.kind());
    EXPECT_EQ(skill.revision(), foundation::sha256Hex(readTestFile(file)));
    EXPECT_NE(skill.text().find(expectations[index].toolName), std::string::npos) << "the skill teaches its tool";
  }
}

}  // namespace
}  // namespace wayfern
