// The personal instructions section against the real instructions handle and real files in a temporary
// agent home: what shows in each state, Save with its size limit and outcome events, Reload with the
// discard confirmation, the override file and the help link.
#include "app/settings_window/instructions/settings_instructions_section.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/settings_window/instructions/testing/settings_instructions_test_handle.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
namespace fs = std::filesystem;
using foundation::testing::readTestFile;
using foundation::testing::writeTestFile;
using Status = SettingsInstructionsContent::Status;
using EventParameters = std::map<std::string, std::string>;

class SettingsInstructionsSectionTest : public ::testing::Test {
 protected:
  SettingsInstructionsSectionTest() { fs::create_directories(home()); }

  fs::path home() const { return directory_.path() / "home"; }
  fs::path instructionsFile() const { return home() / "AGENTS.md"; }
  fs::path overrideFile() const { return home() / "AGENTS.override.md"; }

  // Runs the main thread (this thread) until `condition` holds.
  void runUntil(const std::function<bool()>& condition) {
    ASSERT_TRUE(foundation::testing::runIoContextUntil(main_, condition, kWaitLimit))
        << "the section's task did not end";
  }
  // Loads as the memory page does when it is shown.
  void load() {
    auto done = boost::asio::co_spawn(main_, handle_->reload(false), boost::asio::use_future);
    runUntil([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  }
  void saveAndWait() {
    const auto before = saveOutcomes();
    section_->save();
    runUntil([&] { return saveOutcomes() > before; });
  }
  void reloadAndWaitFor(const std::function<bool()>& condition) {
    section_->reload();
    runUntil(condition);
  }

  // Every event starting with "instructions_", with its text parameters apart from the pipeline's stamps.
  std::vector<std::pair<std::string, EventParameters>> events() const {
    std::vector<std::pair<std::string, EventParameters>> found;
    for (const auto& event : analytics_->callsOf<testing::LoggedEvent>()) {
      if (!event.name.starts_with("instructions_")) continue;
      EventParameters parameters;
      for (const auto& [key, value] : event.parameters) {
        if (const auto* text = value.ifString(); text && key != "service_environment") parameters[key] = *text;
      }
      found.emplace_back(event.name, std::move(parameters));
    }
    return found;
  }
  std::size_t saveOutcomes() const {
    std::size_t outcomes = 0;
    for (const auto& name : eventNames()) outcomes += name.ends_with("_succeeded") || name.ends_with("_failed") ? 1 : 0;
    return outcomes;
  }
  std::vector<std::string> eventNames() const {
    std::vector<std::string> names;
    for (const auto& [name, parameters] : events()) names.push_back(name);
    return names;
  }

  testing::ScopedRecordingClient analytics_;
  foundation::testing::TemporaryDirectory directory_;
  foundation::BlockingExecutor blocking_;
  boost::asio::io_context main_;
  std::vector<std::string> opened_;
  std::shared_ptr<AgentPersonalizationInstructionsHandle> handle_ = testing::settingsInstructionsTestHandle(blocking_, home());
  std::shared_ptr<SettingsInstructionsSection> section_ = std::make_shared<SettingsInstructionsSection>(
      handle_, main_.get_executor(), [this](const std::string& url) { opened_.push_back(url); },
      "https://docs.test");
};

TEST_F(SettingsInstructionsSectionTest, EachStateShowsItsEditorSaveButtonAndStatusRow) {
  EXPECT_EQ(section_->content(), (SettingsInstructionsContent{false, false, Status::nothing, {}})) << "not loaded";

  writeTestFile(instructionsFile(), "Be brief.");
  load();
  EXPECT_EQ(section_->content(), (SettingsInstructionsContent{true, false, Status::nothing, {}})) << "clean";

  section_->setDraft("Be briefer.");
  EXPECT_EQ(section_->content(), (SettingsInstructionsContent{true, true, Status::nothing, {}})) << "edited";

  saveAndWait();
  EXPECT_EQ(readTestFile(instructionsFile()), "Be briefer.");
  EXPECT_EQ(section_->content(), (SettingsInstructionsContent{true, false, Status::saved, {}})) << "saved";
  section_->setDraft("Be briefer!");
  EXPECT_EQ(section_->content(), (SettingsInstructionsContent{true, true, Status::nothing, {}}))
      << "one keystroke hides the saved note";

  // Another program changes the file: the save is a conflict, and Save stays disabled until a reload.
  writeTestFile(instructionsFile(), "Elsewhere.");
  saveAndWait();
  EXPECT_EQ(section_->content(), (SettingsInstructionsContent{true, false, Status::failure,
                                                              "settings.personalization.instructions.conflict"}));
  EXPECT_EQ(handle_->draft(), "Be briefer!");
  EXPECT_EQ(readTestFile(instructionsFile()), "Elsewhere.");

  EXPECT_EQ(events(), (std::vector<std::pair<std::string, EventParameters>>{
                          {"instructions_save_clicked", {{"surface", "settings"}}},
                          {"instructions_save_succeeded", {{"surface", "settings"}}},
                          {"instructions_save_clicked", {{"surface", "settings"}}},
                          {"instructions_save_failed",
                           {{"surface", "settings"},
                            {"failure_category", "settings"},
                            {"failure_code", "Wayfern.AgentPersonalizationFailure.conflict"}}}}));
}

TEST_F(SettingsInstructionsSectionTest, TheByteLimitRefusesOneByteMoreAndKeepsSaveEnabledForAShorterDraft) {
  writeTestFile(instructionsFile(), "Short.");
  load();
  section_->setDraft(std::string(32'769, 'a'));
  saveAndWait();
  EXPECT_EQ(section_->content(), (SettingsInstructionsContent{true, true, Status::failure,
                                                              "settings.personalization.instructions.tooLarge"}));
  EXPECT_EQ(readTestFile(instructionsFile()), "Short.");
  EXPECT_EQ(events().back().second.at("failure_code"), "Wayfern.AgentPersonalizationFailure.tooLarge");

  section_->setDraft(std::string(32'768, 'a'));
  saveAndWait();
  EXPECT_EQ(readTestFile(instructionsFile()).size(), 32'768U);
  EXPECT_EQ(section_->content().status, Status::saved);
  EXPECT_EQ(events().back().first, "instructions_save_succeeded");
}

TEST_F(SettingsInstructionsSectionTest, SaveWhileDisabledAndAsecondSaveWhileOneRunsDoNothing) {
  writeTestFile(instructionsFile(), "Text.");
  load();
  section_->save();  // the shortcut with nothing to save
  EXPECT_TRUE(events().empty());

  section_->setDraft("New text.");
  section_->save();
  EXPECT_FALSE(section_->content().saveEnabled) << "disabled while the save runs";
  section_->save();
  runUntil([&] { return section_->content().status == Status::saved; });
  EXPECT_EQ(eventNames(), (std::vector<std::string>{"instructions_save_clicked", "instructions_save_succeeded"}));
}

TEST_F(SettingsInstructionsSectionTest, AnOverrideFileShowsOnlyItsMessageUntilItIsRemovedAndReloaded) {
  writeTestFile(instructionsFile(), "Text.");
  writeTestFile(overrideFile(), "Override.");
  load();
  EXPECT_EQ(section_->content(), (SettingsInstructionsContent{false, false, Status::failure,
                                                              "settings.personalization.instructions.overridden"}));

  // Without unsaved edits Reload reads at once; while the override exists it fails again.
  section_->reload();
  EXPECT_FALSE(section_->showsDiscardConfirmation());
  fs::remove(overrideFile());
  reloadAndWaitFor([&] { return handle_->saved().has_value(); });
  EXPECT_EQ(section_->content(), (SettingsInstructionsContent{true, false, Status::nothing, {}}));
  EXPECT_EQ(handle_->draft(), "Text.");
}

TEST_F(SettingsInstructionsSectionTest, ReloadWithUnsavedEditsAsksFirstAndOnlyTheDestructiveChoiceReplacesThem) {
  writeTestFile(instructionsFile(), "Original.");
  load();
  section_->setDraft("Edited.");
  writeTestFile(instructionsFile(), "Changed elsewhere.");
  saveAndWait();
  ASSERT_EQ(handle_->failure(), AgentPersonalizationFailure::conflict);

  section_->reload();
  EXPECT_TRUE(section_->showsDiscardConfirmation());
  section_->cancelDiscard();
  EXPECT_FALSE(section_->showsDiscardConfirmation());
  EXPECT_EQ(handle_->draft(), "Edited.");
  EXPECT_EQ(handle_->failure(), AgentPersonalizationFailure::conflict);

  section_->reload();
  section_->confirmDiscard();
  EXPECT_FALSE(section_->showsDiscardConfirmation());
  runUntil([&] { return !handle_->failure().has_value(); });
  EXPECT_EQ(handle_->draft(), "Changed elsewhere.");
  EXPECT_EQ(handle_->saved(), "Changed elsewhere.");

  EXPECT_EQ(eventNames(), (std::vector<std::string>{
                              "instructions_save_clicked", "instructions_save_failed", "instructions_reload_clicked",
                              "instructions_discard_cancelled", "instructions_reload_clicked",
                              "instructions_discard_confirmed"}));
}

TEST_F(SettingsInstructionsSectionTest, UnreadableFilesShowTheGeneralFailureAndEveryFailureHasItsMessage) {
  writeTestFile(instructionsFile(), std::string("\xff\xfe not text", 11));
  load();
  EXPECT_EQ(section_->content(), (SettingsInstructionsContent{false, false, Status::failure,
                                                              "settings.personalization.instructions.failed"}));

  const std::vector<std::pair<AgentPersonalizationFailure, std::string_view>> messages{
      {AgentPersonalizationFailure::unavailable, "settings.personalization.instructions.failed"},
      {AgentPersonalizationFailure::io, "settings.personalization.instructions.failed"},
      {AgentPersonalizationFailure::invalidText, "settings.personalization.instructions.failed"},
      {AgentPersonalizationFailure::tooLarge, "settings.personalization.instructions.tooLarge"},
      {AgentPersonalizationFailure::conflict, "settings.personalization.instructions.conflict"},
      {AgentPersonalizationFailure::overridden, "settings.personalization.instructions.overridden"}};
  for (const auto& [failure, key] : messages) EXPECT_EQ(settingsInstructionsFailureMessageKey(failure), key);
}

TEST_F(SettingsInstructionsSectionTest, TheHelpLinkOpensTheInstructionFilesGuide) {
  section_->openHelp();
  EXPECT_EQ(opened_, std::vector<std::string>{"https://docs.test/vaded/guides/agents-md/"});
  EXPECT_EQ(eventNames(), std::vector<std::string>{"instructions_help_clicked"});
}

}  // namespace
}  // namespace wayfern
