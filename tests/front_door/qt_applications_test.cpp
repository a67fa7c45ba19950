// Qt applications behind the companion, their accessibility switched on as a desktop session's settings
// do, worked by a program the person asks for from its panel: a Qt 5 editor's document written and saved
// with its File menu's Save (the file's bytes say it took, and the menu closed behind it), and a Qt 6 settings tool's choice made and
// kept with its OK button (the tool ends, its settings file holds the choice).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/front_door/testing/front_door_desktop.hpp"

namespace wayfern::front_door {
namespace {

// What switches Qt's accessibility bridge on where the desktop does not say it is needed.
const std::string kQtAccessibility = "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1";

class QtApplicationsThroughTheFrontDoor : public FrontDoorDesktop {
 protected:
  static void SetUpTestSuite() {
    startFrontDoor({{"write", R"js(
let listed;
for (let attempt = 0; attempt < 50 && !listed; ++attempt) {
  listed = (await computer.listWindows({ emit: false })).windows.find((window) => String(window.title).includes('qt-notes.txt'));
  if (!listed) await pause(100);
}
const w = computer.getWindow(listed.windowId);
const document = await nodeSaying(w, 'text area');
await w.setValue(document, 'Written from the companion');
await nodeSaying(w, 'Written from the companion');
await w.click(await nodeSaying(w, '\u201cFile\u201d'));
await w.click(await nodeSaying(w, '\u201cSave\u201d'));
emit('Saved');
)js"},
                    {"palette", R"js(
const w = await windowTitled('Qt6 Configuration Tool');
await w.click(await nodeSaying(w, 'radio button \u201cCustom\u201d'));
await w.click(await nodeSaying(w, 'button \u201cOK\u201d'));
emit('Chosen');
)js"}},
                   // Tall enough for the settings tool to stand below the home window's Open, which a click must reach.
                   1920, 1080);
  }
};

TEST_F(QtApplicationsThroughTheFrontDoor, AQt5EditorsDocumentIsWrittenAndSavedFromItsFileMenu) {
  const auto file = app_->folder() / "qt-notes.txt";
  foundation::testing::writeTestFile(file, "Quokka lantern parade");
  const auto editor = startApplication("/usr/bin/featherpad", {file.string()}, {kQtAccessibility});
  ASSERT_TRUE(editor && editor->window());
  ASSERT_NO_FATAL_FAILURE(place(editor->window(), 1100, 160, 560, 600));
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(editor->window()));
  const std::string answer = ask("Please write in the notes and save them");
  EXPECT_PROGRAM_SUCCEEDED(answer);
  std::string saved;
  EXPECT_TRUE(wayfern::testing::pumpUntil([&] {
    saved = foundation::testing::readTestFile(file);
    return saved.starts_with("Written from the companion");
  }, 20s)) << "the file holds \"" << saved << "\"";
  // The menu closed behind its item, as a person's click closes it: it holds the pointer and keys no more.
  EXPECT_TRUE(wayfern::testing::pumpUntil([&] {
    const auto menus = accessibleFacts(editor->processID(), "popup menu");
    return !menus.empty() && std::ranges::none_of(menus, [](const foundation::Json& menu) {
      const auto* states = menu.find("states");
      return states != nullptr && states->ifArray() != nullptr &&
             std::ranges::count(*states->ifArray(), foundation::Json("showing")) != 0;
    });
  }, 10s)) << "a menu of the editor is still open";
}

TEST_F(QtApplicationsThroughTheFrontDoor, AQt6SettingsToolsChoiceIsKeptWithItsOkButton) {
  const auto settings = app_->folder() / "qt6ct-settings";
  std::filesystem::create_directories(settings);
  const auto tool = startApplication("/usr/bin/qt6ct", {}, {kQtAccessibility, "XDG_CONFIG_HOME=" + settings.string()});
  ASSERT_TRUE(tool && tool->window());
  ASSERT_NO_FATAL_FAILURE(place(tool->window(), 100, 400, 760, 620));
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(tool->window()));
  // A tool without settings starts with the default palette.
  const auto custom = accessibleFacts(tool->processID(), "radio button", "Custom");
  ASSERT_EQ(custom.size(), 1u);
  const auto* states = custom.front().find("states");
  ASSERT_TRUE(states != nullptr && states->ifArray() != nullptr);
  ASSERT_FALSE(std::ranges::count(*states->ifArray(), foundation::Json("checked"))) << "Custom is chosen already";
  const std::string answer = ask("Please choose a custom palette");
  EXPECT_PROGRAM_SUCCEEDED(answer);
  const auto ended = tool->end(20s);
  ASSERT_TRUE(ended) << "the settings tool is still open";
  const auto kept = foundation::testing::readTestFile(settings / "qt6ct" / "qt6ct.conf");
  EXPECT_NE(kept.find("custom_palette=true"), std::string::npos) << kept;
}

}  // namespace
}  // namespace wayfern::front_door
