#include "stand_ins/app_server/stand_in_files.hpp"

#include <gtest/gtest.h>

#include "foundation/testing/temporary_directory.hpp"

namespace stand_in {
namespace {

using foundation::testing::readTestFile;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;

TEST(StandInFiles, TheScenarioArgumentWinsOverTheRuntimeHome) {
  const Environment home{{"VADED_HOME", "/home/vaded"}};
  const struct {
    CommandLine commandLine;
    Environment environment;
    std::optional<std::filesystem::path> scenario;
    std::optional<std::filesystem::path> directory;
  } cases[] = {
      {{false, "/t/case/scenario.json"}, home, "/t/case/scenario.json", "/t/case"},
      {{false, "local.json"}, home, "local.json", "."},
      {{}, home, "/home/vaded/stand-in/scenario.json", "/home/vaded/stand-in"},
      {{}, {{"VADED_HOME", ""}}, std::nullopt, std::nullopt},
      {{}, {}, std::nullopt, std::nullopt},
  };
  for (const auto& [commandLine, environment, scenario, directory] : cases) {
    const auto files = locateStandInFiles(commandLine, environment);
    EXPECT_EQ(files.scenario, scenario);
    EXPECT_EQ(files.directory, directory);
  }
}

TEST(StandInFiles, AMissingScenarioFileMeansTheDefaultScenario) {
  TemporaryDirectory directory;
  EXPECT_EQ(loadScenario({directory.path() / "scenario.json", directory.path()}), Scenario{});
  EXPECT_EQ(loadScenario({}), Scenario{});
}

TEST(StandInFiles, ReadsTheScenarioOrSaysWhyNot) {
  TemporaryDirectory directory;
  const auto path = directory.path() / "scenario.json";
  writeTestFile(path, R"({"requireHandshake":false})");
  const auto scenario = loadScenario({path, directory.path()});
  ASSERT_TRUE(scenario.has_value());
  EXPECT_FALSE(scenario->requireHandshake);

  writeTestFile(path, R"({"rules":[{"on":"soon","do":[]}]})");
  EXPECT_EQ(loadScenario({path, directory.path()}),
            std::unexpected(FileFailure{"invalid scenario " + path.string() + ": rules.0.on: unknown trigger \"soon\""}));

  const auto notAFile = directory.path() / "folder";
  std::filesystem::create_directory(notAFile);
  const auto unreadable = loadScenario({notAFile, directory.path()});
  ASSERT_FALSE(unreadable.has_value());
  EXPECT_EQ(unreadable.error().description, "cannot read the scenario: \"" + notAFile.string() + "\" is not a regular file");
}

TEST(StandInFiles, RecordsGoIntoTheDirectoryWhichIsCreatedWhenMissing) {
  TemporaryDirectory directory;
  const StandInFiles files{std::nullopt, directory.path() / "home" / "stand-in"};
  ASSERT_TRUE(prepareDirectory(files).has_value());
  ASSERT_TRUE(writeRecord(files, "launch.json", "first").has_value());
  ASSERT_TRUE(writeRecord(files, "launch.json", "second").has_value());
  EXPECT_EQ(readTestFile(*files.directory / "launch.json"), "second");

  {
    auto log = AppendOnlyFile::open(files, "received.jsonl");
    ASSERT_TRUE(log.has_value());
    log->append("a\n");
    log->append(std::string("\0b\n", 3));
  }
  auto reopened = AppendOnlyFile::open(files, "received.jsonl");
  ASSERT_TRUE(reopened.has_value());
  reopened->append("c");
  EXPECT_EQ(readTestFile(*files.directory / "received.jsonl"), std::string("a\n\0b\nc", 6));
}

TEST(StandInFiles, WithoutADirectoryNothingIsRecorded) {
  const StandInFiles nowhere;
  EXPECT_TRUE(prepareDirectory(nowhere).has_value());
  EXPECT_TRUE(writeRecord(nowhere, "launch.json", "x").has_value());
  auto log = AppendOnlyFile::open(nowhere, "stand-in.log");
  ASSERT_TRUE(log.has_value());
  log->append("dropped");
}

}  // namespace
}  // namespace stand_in
