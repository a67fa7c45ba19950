// Every AT-SPI role as the description line names it: the role the client reads it as, then that role's
// word. No role is left as the client's "AX" name.
#include <gtest/gtest.h>

#include <string_view>

#include "app/computer_use/element_model/element_facts_texts.hpp"
#include "platform/accessibility/atspi/atspi_vocabulary.hpp"

namespace wayfern {
namespace {

std::string wordOf(std::uint32_t role, platform::AtspiStates states = {}) {
  MacOSComputerElementFacts facts;
  facts.role = std::string(platform::accessibilityRoleOf(role, states));
  if (const auto subrole = platform::accessibilitySubroleOf(role, states, false)) facts.subrole = std::string(*subrole);
  return roleDescription(facts);
}

TEST(AtspiRoleWords, EveryAtspiRoleHasItsWord) {
  struct Case {
    std::uint32_t role;
    std::string_view word;
  };
  // AT-SPI's own name in a comment where the word is another.
  constexpr Case cases[] = {
      {0, "unknown"},  // invalid
      {1, "text"},  // accelerator label
      {2, "dialog"},  // alert
      {3, "animation"},
      {4, "arrow"},
      {5, "calendar"},
      {6, "canvas"},
      {7, "checkbox"},  // check box
      {8, "menu item"},  // check menu item
      {9, "color chooser"},
      {10, "column header"},
      {11, "combo box"},
      {12, "date editor"},
      {13, "desktop icon"},
      {14, "desktop frame"},
      {15, "dial"},
      {16, "dialog"},
      {17, "directory pane"},
      {18, "drawing area"},
      {19, "dialog"},  // file chooser
      {20, "group"},  // filler
      {21, "focus traversable"},
      {22, "font chooser"},
      {23, "window"},  // frame
      {24, "glass pane"},
      {25, "html container"},
      {26, "image"},  // icon
      {27, "image"},
      {28, "group"},  // internal frame
      {29, "text"},  // label
      {30, "layered pane"},
      {31, "list"},
      {32, "row"},  // list item
      {33, "menu"},
      {34, "menu bar"},
      {35, "menu item"},
      {36, "option pane"},
      {37, "radio button"},  // page tab
      {38, "tab group"},  // page tab list
      {39, "group"},  // panel
      {40, "secure text field"},  // password text
      {41, "menu"},  // popup menu
      {42, "progress bar"},
      {43, "button"},  // push button
      {44, "radio button"},
      {45, "menu item"},  // radio menu item
      {46, "root pane"},
      {47, "row header"},
      {48, "scroll bar"},
      {49, "scroll area"},  // scroll pane
      {50, "separator"},
      {51, "slider"},
      {52, "spin button"},
      {53, "split group"},  // split pane
      {54, "status bar"},
      {55, "table"},
      {56, "cell"},  // table cell
      {57, "table column header"},
      {58, "table row header"},
      {59, "tearoff menu item"},
      {60, "terminal"},
      {61, "text field"},  // text
      {62, "checkbox"},  // toggle button
      {63, "toolbar"},  // tool bar
      {64, "tool tip"},
      {65, "outline"},  // tree
      {66, "outline"},  // tree table
      {67, "unknown"},
      {68, "scroll area"},  // viewport
      {69, "window"},
      {70, "unknown"},  // extended
      {71, "header"},
      {72, "footer"},
      {73, "text"},  // paragraph
      {74, "ruler"},
      {75, "application"},
      {76, "autocomplete"},
      {77, "editbar"},
      {78, "embedded"},
      {79, "text field"},  // entry
      {80, "chart"},
      {81, "caption"},
      {82, "document frame"},
      {83, "heading"},
      {84, "page"},
      {85, "group"},  // section
      {86, "redundant object"},
      {87, "form"},
      {88, "link"},
      {89, "input method window"},
      {90, "row"},  // table row
      {91, "row"},  // tree item
      {92, "document spreadsheet"},
      {93, "document presentation"},
      {94, "document text"},
      {95, "web area"},  // document web
      {96, "document email"},
      {97, "comment"},
      {98, "list"},  // list box
      {99, "group"},  // grouping
      {100, "image map"},
      {101, "notification"},
      {102, "info bar"},
      {103, "level bar"},
      {104, "title bar"},
      {105, "block quote"},
      {106, "audio"},
      {107, "video"},
      {108, "definition"},
      {109, "article"},
      {110, "landmark"},
      {111, "log"},
      {112, "marquee"},
      {113, "math"},
      {114, "rating"},
      {115, "timer"},
      {116, "text"},  // static
      {117, "math fraction"},
      {118, "math root"},
      {119, "subscript"},
      {120, "superscript"},
      {121, "description list"},
      {122, "description term"},
      {123, "description value"},
      {124, "footnote"},
      {125, "content deletion"},
      {126, "content insertion"},
      {127, "mark"},
      {128, "suggestion"},
      {129, "menu button"},  // push button menu
      {130, "unknown"},  // last defined
  };
  static_assert(std::size(cases) == platform::atspi_role::lastDefined + 1, "one case for every AtspiRole");
  for (std::uint32_t index = 0; index < std::size(cases); ++index) {
    ASSERT_EQ(cases[index].role, index) << "the cases follow the roles' order";
    EXPECT_EQ(wordOf(cases[index].role), cases[index].word) << "AtspiRole " << cases[index].role;
  }
}

TEST(AtspiRoleWords, StatesAndValuesPastTheListReadAsTheirWords) {
  platform::AtspiStates multiLine;
  multiLine.bits = std::uint64_t{1} << platform::atspi_state::multiLine;
  EXPECT_EQ(wordOf(platform::atspi_role::entry, multiLine), "text area");
  EXPECT_EQ(wordOf(platform::atspi_role::lastDefined + 1), "unknown");
  EXPECT_EQ(wordOf(4000), "unknown");
}

}  // namespace
}  // namespace wayfern
