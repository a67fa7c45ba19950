// The titles Debian applications' elements read with, end to end on a display of the test's own: a GTK 4
// libadwaita and GJS application's without the class names GTK 4 gives unnamed widgets, and GTK 3
// fields without a name of their own titled by their labels (a relation, a label beside the field, a
// column of labels beside a column of fields).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "platform/accessibility/atspi/atspi_names.hpp"
#include "platform/accessibility/atspi/testing/real_application_test.hpp"
#include "platform/desktop/testing/posted_work.hpp"

namespace platform {
namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kNamedAttributes{"AXRole", "AXTitle", "AXDescription", "AXChildren"};

struct NamedElement {
  std::string role;
  std::string title;
  std::string description;
};

// Every element under `window`, read level by level.
std::vector<NamedElement> namedElementsUnder(AccessibilityClient& client, const AccessibilityElement& window) {
  std::vector<NamedElement> named;
  std::vector<AccessibilityElement> level{window};
  while (!level.empty()) {
    std::vector<AccessibilityElement> next;
    for (const auto& values : client.copyMultipleAttributeValuesOfElements(level, kNamedAttributes)) {
      if (!values) continue;
      const auto text = [&](std::size_t index) {
        const auto* held = (*values)[index].as<std::string>();
        return held == nullptr ? std::string() : *held;
      };
      named.push_back({text(0), text(1), text(2)});
      const auto children = values->back().elementArray().value_or(std::vector<AccessibilityElement>{});
      next.insert(next.end(), children.begin(), children.end());
    }
    level = std::move(next);
  }
  return named;
}

// A class name alone, or among other words.
bool holdsAClassName(const std::string& text) { return withoutToolkitClassNames(text) != text; }

class AtspiRealApplicationNamesTest : public testing::RealApplicationTest<> {
 protected:
  // The titles of the window's text fields, each once the window shows `count` of them.
  std::vector<std::string> fieldTitles(const AccessibilityElement& window, std::size_t count) {
    std::vector<std::string> titles;
    testing::PostedWork().runUntil(
        [&] {
          titles.clear();
          for (const auto& element : namedElementsUnder(*client_, window)) {
            if (element.role == "AXTextField") titles.push_back(element.title);
          }
          return titles.size() == count;
        },
        30s);
    return titles;
  }
};

TEST_F(AtspiRealApplicationNamesTest, AGtk4ApplicationsElementsReadWithoutClassNames) {
  open("/usr/bin/gnome-characters", {}, "Characters");
  ASSERT_FALSE(HasFailure());
  std::vector<NamedElement> elements;
  // Its sidebar fills in once the window shows; all its windows are read (it makes a second one, unshown).
  testing::PostedWork().runUntil(
      [&] {
        elements = namedElementsUnder(*client_, client_->applicationElement(application_->processID()));
        return std::ranges::any_of(elements, [](const NamedElement& element) { return element.title == "Recently Used"; });
      },
      30s);
  ASSERT_GT(elements.size(), 50U);
  std::map<std::string, int> roles;
  for (const auto& element : elements) {
    EXPECT_FALSE(holdsAClassName(element.title)) << element.role << " \"" << element.title << "\"";
    EXPECT_FALSE(holdsAClassName(element.description)) << element.role << " \"" << element.description << "\"";
    ++roles[element.role];
  }
  // The widgets GTK 4 named by their class are still there, without a title.
  EXPECT_GT(roles["AXScrollBar"], 0);
  EXPECT_TRUE(std::ranges::any_of(elements, [](const NamedElement& element) { return element.title == "Close"; }));
}

TEST_F(AtspiRealApplicationNamesTest, FieldsWithoutANameAreTitledByTheirLabels) {
  struct Case {
    std::string layout;
    std::vector<std::string> arguments;
    std::string title;
    std::vector<std::string> fieldTitles;  // in the tree's order
  };
  const Case cases[] = {
      // GTK 3 lists the form's grid last to first; its labels have no relation to the entries.
      {"a label beside each field", {"--forms", "--title=Booking", "--add-entry=Organiser", "--add-entry=Place"}, "Booking",
       {"Place", "Organiser"}},
      {"a label related to its field", {"--entry", "--title=Organiser entry", "--text=Organiser"}, "Organiser entry",
       {"Organiser"}},
      {"a column of labels beside a column of fields", {"--password", "--username", "--title=Sign-in"}, "Sign-in",
       {"Username:", "Password:"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    const auto window = open("/usr/bin/zenity", c.arguments, c.title);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(fieldTitles(window, c.fieldTitles.size()), c.fieldTitles);
    application_.reset();
  }
}

}  // namespace
}  // namespace platform
