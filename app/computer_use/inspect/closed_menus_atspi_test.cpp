// Inspect of a Debian GTK 3 editor (mousepad) over AT-SPI on a display of the test's own, its menus
// closed: GTK 3 keeps the items of every closed menu in the tree, placed where nothing is drawn.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/computer_use/accessibility_reader/atspi_reader_fixture.hpp"
#include "app/computer_use/inspect/inspect_executor.hpp"
#include "app/computer_use/window_resolution/window_resolver.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kDocument = "Quokka lantern parade\nMarmoset violin harbour\n";

class ClosedMenusAtspiTest : public AtspiReaderFixture {
 protected:
  void startTarget() override {
    const auto document = scratch_.path() / "notes.txt";
    foundation::testing::writeTestFile(document, kDocument);
    auto environment = session_->clientEnvironment();
    environment.push_back("XDG_CONFIG_HOME=" + (scratch_.path() / "config").string());
    environment.push_back("XDG_DATA_HOME=" + (scratch_.path() / "data").string());
    auto editor = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/mousepad"), {document.string()},
                                                environment, platform::ProcessGroup::own);
    ASSERT_TRUE(editor) << editor.error().describe();
    editor->closeStandardError();
    editor_.emplace(std::move(*editor));
    // The window is in the tree before it is mapped: its number comes once the window manager framed it.
    ASSERT_TRUE(posted_.runUntil([&] { return findEditorWindow(); }, std::chrono::seconds(30)))
        << "the editor's window never showed in the tree with a window number";
    resolver_.emplace(*desktop_, *client_, clock_);
  }
  void TearDown() override {
    client_.reset();
    editor_.reset();
    AtspiReaderFixture::TearDown();
  }

  bool findEditorWindow() {
    const auto windows = client_->copyAttributeValue(client_->applicationElement(editor_->processID()), "AXWindows");
    if (!windows) return false;
    for (const auto& candidate : windows->elementArray().value_or(std::vector<platform::AccessibilityElement>{})) {
      const auto title = client_->copyAttributeValue(candidate, "AXTitle");
      const auto* text = title ? title->as<std::string>() : nullptr;
      if (text == nullptr || text->find("notes.txt") == std::string::npos) continue;
      const auto number = client_->windowNumber(candidate);
      if (!number) return false;
      frame_ = candidate;
      windowID_ = *number;
      return true;
    }
    return false;
  }

  InspectResult<ComputerInspectResult> inspect() {
    const MacOSComputerInspectExecutor executor(
        MacOSComputerVisibleTreeReader{.windowResolver = &*resolver_, .scopedRootResolver = {}});
    return executor.inspect({windowID_, editor_->processID()}, std::nullopt, {*client_, clock_, {}, std::nullopt});
  }
  static void flatten(const std::vector<ComputerInspectElement>& elements, std::vector<const ComputerInspectElement*>& out) {
    for (const auto& element : elements) {
      out.push_back(&element);
      flatten(element.children, out);
    }
  }

  foundation::testing::TemporaryDirectory scratch_;
  std::optional<platform::ChildProcess> editor_;
  std::optional<MacOSComputerWindowResolver> resolver_;
};

TEST_F(ClosedMenusAtspiTest, TheDocumentIsObservedAndNoneOfTheClosedMenusItems) {
  // The menus are closed: the bar's menus are drawn, none of their items is.
  const auto file = find("AXMenu", std::nullopt, "File");
  ASSERT_TRUE(file) << "no File menu in the editor's tree";
  const auto items = reader(false).readVisibleChildren(*file);
  ASSERT_TRUE(items);
  ASSERT_GT(items->children.size(), 5u);

  const auto result = inspect();
  ASSERT_TRUE(result) << ::testing::PrintToString(result.error());
  std::vector<const ComputerInspectElement*> all;
  flatten(result->elements, all);
  std::string described;
  for (const auto* element : all) described += element->description + "\n";
  EXPECT_NE(described.find("Quokka lantern parade"), std::string::npos) << described;
  EXPECT_NE(described.find("Marmoset violin harbour"), std::string::npos) << described;
  EXPECT_NE(described.find("\u201CFile"), std::string::npos) << described;
  for (const auto* element : all) {
    EXPECT_FALSE(element->description.starts_with("menu item")) << element->id.value_or("?") << ": " << element->description;
    EXPECT_FALSE(element->offscreen) << element->id.value_or("?") << ": " << element->description;
  }
  for (const auto& item : items->children) {
    const auto title = reader(false).readAttributeValue(item.element, "AXTitle", ComputerAccessibilityAttribute::title);
    ASSERT_TRUE(title);
    // GTK 3 pads an item's name with spaces where its shortcut goes.
    const auto name = title->value_or("").substr(0, title->value_or("").find_last_not_of(' ') + 1);
    if (name.empty()) continue;
    EXPECT_EQ(described.find("\u201C" + name), std::string::npos) << "the closed File menu's item " << name;
  }
  EXPECT_FALSE(result->truncated);
  EXPECT_LT(all.size(), 64u) << described;
}

}  // namespace
}  // namespace wayfern
