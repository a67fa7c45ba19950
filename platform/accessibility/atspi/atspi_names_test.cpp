// The class names GTK 4 and libadwaita give widgets without a name, told from names a person gave.
#include <gtest/gtest.h>

#include <string_view>

#include "platform/accessibility/atspi/atspi_names.hpp"

namespace platform {
namespace {

TEST(AtspiNames, ToolkitClassNamesAreToldFromWords) {
  struct Case {
    std::string_view word;
    bool className;
  };
  constexpr Case cases[] = {
      {"GtkImage", true},          {"GtkScrollbar", true},   {"AdwLeaflet", true},      {"AdwGizmo", true},
      {"GtkSourceGutter", true},   {"GdkTexture", true},     {"HdyLeaflet", true},      {"GtkStackPage", true},
      {"Gjs_CharactersView", true}, {"Gjs_Sidebar_Row2", true},
      // Words that only begin like one.
      {"Gtk", false},              {"Adwaita", false},       {"Gtkimage", false},       {"GtkImage.", false},
      {"Gtk-Image", false},        {"Gjs_", false},          {"Gjs_Char View", false},  {"Gjs", false},
      {"GTKImage", false},         {"Alarms", false},        {"", false},               {"Hdy", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isToolkitClassName(c.word), c.className) << c.word;
}

TEST(AtspiNames, ClassNamesLeaveTheNamesTheyAreIn) {
  struct Case {
    std::string_view name;
    std::string_view kept;
  };
  constexpr Case cases[] = {
      {"AdwLeaflet", ""},
      {"GtkImage Alarms", "Alarms"},  // GTK 4 joins the names of a button's labels
      {"Alarms GtkImage", "Alarms"},
      {"GtkImage  World  Clocks GtkLabel", "World Clocks"},
      {"GtkImage GtkImage", ""},
      // Names without a class name stay as they are, their spaces too.
      {"Open  Document ", "Open  Document "},
      {"Using Gtk in Adwaita", "Using Gtk in Adwaita"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(withoutToolkitClassNames(c.name), c.kept) << c.name;
}

}  // namespace
}  // namespace platform
