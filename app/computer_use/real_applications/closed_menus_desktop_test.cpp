// A Debian GTK 3 editor's observation with its menus closed: GTK 3 keeps the items of every closed menu
// in the tree, placed where nothing is drawn, ahead of the document; a program's inspect of the window
// holds the document's text and none of those items.
#include <fstream>

#include "app/computer_use/real_applications/testing/real_application_fixture.hpp"

namespace wayfern {
namespace {

TEST_F(RealApplicationOnTheDesktopTest, AnEditorsObservationHoldsItsDocumentAndNoneOfItsClosedMenusItems) {
  const auto file = temporary_.path() / "notes.txt";
  std::ofstream(file) << "Quokka lantern parade\nMarmoset violin harbour\n";
  const auto window = launch("/usr/bin/mousepad", {file.string()});
  ASSERT_FALSE(HasFatalFailure());
  // What the closed File menu holds, as the editor tells it: GTK 3 pads a name where its shortcut goes.
  const auto fileMenu = find("AXMenu", std::nullopt, "File");
  ASSERT_TRUE(fileMenu) << "no File menu in the editor's tree";
  const auto items = reader(false).readVisibleChildren(*fileMenu);
  ASSERT_TRUE(items);
  std::vector<std::string> itemNames;
  for (const auto& item : items->children) {
    const auto title = reader(false).readAttributeValue(item.element, "AXTitle", ComputerAccessibilityAttribute::title);
    ASSERT_TRUE(title);
    const auto name = title->value_or("");
    if (const auto end = name.find_last_not_of(' '); end != std::string::npos) itemNames.push_back(name.substr(0, end + 1));
  }
  ASSERT_GT(itemNames.size(), 5u);

  const auto observed = programOn(window,
                                  "const observed = await w.inspect({ emit: false });\n"
                                  "const texts = observed.nodes.map((node) => String(node.description));\n"
                                  "emit('nodes ' + observed.nodes.length);\n"
                                  "emit('document ' + JSON.stringify(['Quokka lantern parade', 'Marmoset violin harbour']"
                                  ".map((line) => texts.some((text) => text.includes(line)))));\n"
                                  "emit('menuItems ' + JSON.stringify(texts.filter((text) => text.startsWith('menu item'))));\n"
                                  "emit('offscreen ' + JSON.stringify(observed.nodes.filter((node) => node.visibility === 'offscreen')"
                                  ".map((node) => node.description)));\n"
                                  "emit('texts ' + JSON.stringify(texts));\n");
  EXPECT_EQ(emittedText(observed, "document"), "[true,true]") << joined(observed);
  EXPECT_EQ(emittedText(observed, "menuItems"), "[]") << joined(observed);
  EXPECT_EQ(emittedText(observed, "offscreen"), "[]") << joined(observed);
  const auto texts = emittedText(observed, "texts");
  EXPECT_NE(texts.find("File menu"), std::string::npos) << texts;
  for (const auto& name : itemNames) {
    EXPECT_EQ(texts.find("\u201C" + name), std::string::npos) << "the closed File menu's item " << name << ": " << texts;
  }
  const auto nodes = emitted(observed, "nodes");
  ASSERT_NE(nodes.ifInteger(), nullptr) << joined(observed);
  EXPECT_LT(*nodes.ifInteger(), 64) << texts;
}

}  // namespace
}  // namespace wayfern
