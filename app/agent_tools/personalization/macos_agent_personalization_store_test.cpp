#include "app/agent_tools/personalization/macos_agent_personalization_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/agent_tools/personalization/testing/another_program.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
namespace fs = std::filesystem;
using foundation::testing::readTestFile;
using foundation::testing::writeTestFile;
using InstructionsFailure = AgentPersonalizationFailure;

constexpr std::size_t kLimit = MacOSAgentPersonalizationStore::kGlobalInstructionsByteLimit;

::mode_t modeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

class PersonalizationStoreTest : public ::testing::Test {
 protected:
  fs::path home() const { return directory_.path() / "Agent" / "home"; }
  fs::path instructions() const { return home() / "AGENTS.md"; }
  InstructionsFailure failureOf(const std::expected<void, AgentPersonalizationError>& outcome) const {
    EXPECT_FALSE(outcome.has_value());
    return outcome ? InstructionsFailure::unavailable : outcome.error().failure;
  }

  foundation::testing::TemporaryDirectory directory_;
  MacOSAgentPersonalizationStore store_{home(), std::chrono::milliseconds(200)};
};

TEST_F(PersonalizationStoreTest, AFreshHomeGetsThePrivateDefaultAndAnExistingFileIsNeverTouched) {
  ASSERT_TRUE(store_.ensureDefaultGlobalInstructions().has_value());
  const std::string written = readTestFile(instructions());
  EXPECT_EQ(written, defaultGlobalInstructions());
  EXPECT_EQ(written.size(), 1'408U);
  EXPECT_TRUE(written.starts_with("# ")) << written;
  EXPECT_FALSE(written.ends_with("\n"));
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 5);
  EXPECT_EQ(modeOf(instructions()), 0600U);
  EXPECT_EQ(modeOf(home()), 0700U);
  EXPECT_EQ(modeOf(home().parent_path()), 0700U);

  writeTestFile(instructions(), "");
  ASSERT_TRUE(store_.ensureDefaultGlobalInstructions().has_value());
  EXPECT_EQ(readTestFile(instructions()), "");
}

TEST_F(PersonalizationStoreTest, TheEffectiveInstructionsFollowTheReadingRule) {
  struct Case {
    std::string name;
    std::optional<std::string> agents;
    bool withOverride;
    std::expected<std::string, InstructionsFailure> expected;
  };
  const std::vector<Case> cases = {
      {"as written", "  Be brief.\n", false, "  Be brief.\n"},
      {"overridden", "Be brief.", true, std::unexpected(InstructionsFailure::overridden)},
      {"not UTF-8", std::string("Be \xff brief."), false, std::unexpected(InstructionsFailure::invalidText)},
      {"missing", std::nullopt, false, std::unexpected(InstructionsFailure::io)},
      {"at the limit", std::string(kLimit, 'a'), false, std::string(kLimit, 'a')},
      {"over the limit", std::string(kLimit + 1, 'a'), false, std::unexpected(InstructionsFailure::tooLarge)},
  };
  for (const auto& c : cases) {
    fs::remove_all(home());
    fs::create_directories(home());
    if (c.agents) writeTestFile(instructions(), *c.agents);
    if (c.withOverride) writeTestFile(home() / "AGENTS.override.md", "Override.");
    const auto read = store_.readEffectiveGlobalInstructions(kLimit);
    const auto got = read ? std::expected<std::string, InstructionsFailure>(*read) : std::unexpected(read.error().failure);
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST_F(PersonalizationStoreTest, ASaveReplacesTheTextItStartedFromUpToTheLimitInBytes) {
  ASSERT_TRUE(store_.ensureDefaultGlobalInstructions().has_value());
  // "é" is two bytes: 16,384 of them are exactly the limit, one ASCII letter more is over it.
  std::string atLimit;
  for (std::size_t index = 0; index < kLimit / 2; ++index) atLimit += "\xc3\xa9";
  ASSERT_TRUE(store_.saveGlobalInstructions(atLimit, defaultGlobalInstructions()).has_value());
  EXPECT_EQ(readTestFile(instructions()), atLimit);
  EXPECT_EQ(modeOf(instructions()), 0600U);
  EXPECT_EQ(failureOf(store_.saveGlobalInstructions(atLimit + "a", atLimit)), InstructionsFailure::tooLarge);
  EXPECT_EQ(readTestFile(instructions()), atLimit);
}

TEST_F(PersonalizationStoreTest, AnotherProgramsChangeIsAConflictAndItsTextStays) {
  ASSERT_TRUE(store_.ensureDefaultGlobalInstructions().has_value());
  testing::writeInAnotherProgram(instructions(), "Edited elsewhere.");
  EXPECT_EQ(failureOf(store_.saveGlobalInstructions("Mine.", defaultGlobalInstructions())), InstructionsFailure::conflict);
  EXPECT_EQ(readTestFile(instructions()), "Edited elsewhere.");
}

TEST_F(PersonalizationStoreTest, AnOverrideADeletedFileOrInvalidTextRefuseTheSave) {
  ASSERT_TRUE(store_.ensureDefaultGlobalInstructions().has_value());
  testing::writeInAnotherProgram(home() / "AGENTS.override.md", "Override.");
  EXPECT_EQ(failureOf(store_.saveGlobalInstructions("Mine.", defaultGlobalInstructions())), InstructionsFailure::overridden);
  fs::remove(home() / "AGENTS.override.md");
  ASSERT_TRUE(store_.saveGlobalInstructions("Mine.", defaultGlobalInstructions()).has_value());

  fs::remove(instructions());
  EXPECT_EQ(failureOf(store_.saveGlobalInstructions("Again.", "Mine.")), InstructionsFailure::io);
  writeTestFile(instructions(), std::string("Bad \xff text."));
  EXPECT_EQ(failureOf(store_.saveGlobalInstructions("Again.", "Mine.")), InstructionsFailure::invalidText);
  EXPECT_EQ(readTestFile(instructions()), std::string("Bad \xff text."));
}

TEST_F(PersonalizationStoreTest, ASaveGivesUpOnALockAnotherWriterKeepsAndSucceedsOnceItIsReleased) {
  ASSERT_TRUE(store_.ensureDefaultGlobalInstructions().has_value());
  // Another process holds the writers' lock until its input closes.
  const std::string holder =
      "import fcntl, os, struct, sys\n"
      "fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o600)\n"
      "fcntl.fcntl(fd, fcntl.F_OFD_SETLKW, struct.pack('hhqqi4x', fcntl.F_WRLCK, 0, 0, 0, 0))\n"
      "print('locked', flush=True)\n"
      "sys.stdin.read()\n";
  auto child = platform::ChildProcess::spawn(
      "/usr/bin/python3", {"-c", holder, (home() / MacOSAgentPersonalizationStore::kLockFileName).string()},
      {"PATH=/usr/bin:/bin"});
  ASSERT_TRUE(child.has_value()) << child.error().describe();
  foundation::testing::PipeReader output(child->standardOutput());
  ASSERT_EQ(output.readLine(), "locked");

  const auto refused = store_.saveGlobalInstructions("Mine.", defaultGlobalInstructions());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().failure, InstructionsFailure::io);
  EXPECT_NE(refused.error().description.find("locked"), std::string::npos) << refused.error().description;
  EXPECT_EQ(readTestFile(instructions()), defaultGlobalInstructions());

  child->closeStandardInput();
  ASSERT_TRUE(child->waitForExit(kWaitLimit).value().has_value());
  EXPECT_TRUE(store_.saveGlobalInstructions("Mine.", defaultGlobalInstructions()).has_value());
  EXPECT_EQ(readTestFile(instructions()), "Mine.");
}

}  // namespace
}  // namespace wayfern
