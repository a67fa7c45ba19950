// End to end on a display of the test's own (Xvfb + openbox + the accessibility bus) against a Debian
// GTK 4 editor: one look at its window (a read scope) answers every element's attributes and actions as
// reads outside a look do, and takes their roles, interfaces and states from the toolkit's cache in one
// call where each element was asked on its own; a look at a few elements leaves the cache alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/testing/temporary_directory.hpp"
#include "platform/accessibility/atspi/testing/atspi_call_tally.hpp"
#include "platform/accessibility/atspi/testing/real_application_test.hpp"

namespace platform {
namespace {

// What reads of the window's elements answer, the states' attributes and the children that show among
// them, element after element.
const std::vector<std::string> kLookAttributes{"AXRole",     "AXSubrole", "AXTitle",    "AXValue",  "AXEnabled",
                                               "AXFocused",  "AXSelected", "AXExpanded", "AXModal", "AXPosition",
                                               "AXSize",     "AXVisibleChildren", "AXChildren"};

struct WindowRead {
  std::vector<AccessibilityResult<std::vector<AccessibilityValue>>> values;
  std::vector<AccessibilityResult<std::vector<std::string>>> actions;
};

// The whole tree below the window read level by level, each level's attributes and actions in one
// several-element call each.
WindowRead readWindow(AccessibilityClient& client, const AccessibilityElement& window) {
  WindowRead read;
  std::vector<AccessibilityElement> level{window};
  while (!level.empty()) {
    std::vector<AccessibilityElement> next;
    for (auto& values : client.copyMultipleAttributeValuesOfElements(level, kLookAttributes)) {
      if (values) {
        const auto children = values->back().elementArray().value_or(std::vector<AccessibilityElement>{});
        next.insert(next.end(), children.begin(), children.end());
      }
      read.values.push_back(std::move(values));
    }
    for (auto& actions : client.copyActionNamesOfElements(level)) read.actions.push_back(std::move(actions));
    level = std::move(next);
  }
  return read;
}

using AtspiCacheItemsTest = testing::RealApplicationTest<>;

TEST_F(AtspiCacheItemsTest, OneLookAtAGtk4WindowReadsWhatItsElementsOwnReadsDoAskingMostStatesInOneCall) {
  const foundation::testing::TemporaryDirectory documents;
  const auto document = documents.path() / "look-notes.txt";
  foundation::testing::writeTestFile(document, "Quokka lantern parade\nMarmoset violin harbour\n");
  const auto window = open("/usr/bin/gnome-text-editor", {"--standalone", document.string()}, "look-notes");
  ASSERT_FALSE(HasFailure());

  const auto apart = readWindow(*client_, window);
  ASSERT_GT(apart.values.size(), 50U) << "the editor's window holds its widgets";
  WindowRead inOneLook;
  const auto calls = testing::AtspiCallTally::of(session_->sessionBusAddress(), window.peer, [&] {
    const auto look = client_->beginReadScope();
    inOneLook = readWindow(*client_, window);
  });
  ASSERT_TRUE(calls) << calls.error();

  ASSERT_EQ(inOneLook.values.size(), apart.values.size());
  for (std::size_t index = 0; index < apart.values.size(); ++index) {
    EXPECT_EQ(inOneLook.values[index], apart.values[index]) << "element " << index;
    EXPECT_EQ(inOneLook.actions[index], apart.actions[index]) << "element " << index;
  }
  const auto count = [&](const std::string& method) { return calls->contains(method) ? calls->at(method) : 0; };
  EXPECT_EQ(count("org.a11y.atspi.Cache.GetItems"), 1U) << testing::describeCalls(*calls);
  // The first levels, read before the look had read enough to take the cache, ask their own states.
  EXPECT_LT(count("org.a11y.atspi.Accessible.GetState"), apart.values.size() / 4) << testing::describeCalls(*calls);

  // A look at a few elements asks them, not the cache of every object of the application.
  const auto fewCalls = testing::AtspiCallTally::of(session_->sessionBusAddress(), window.peer, [&] {
    const auto look = client_->beginReadScope();
    EXPECT_TRUE(client_->copyMultipleAttributeValues(window, kLookAttributes));
  });
  ASSERT_TRUE(fewCalls) << fewCalls.error();
  EXPECT_FALSE(fewCalls->contains("org.a11y.atspi.Cache.GetItems")) << testing::describeCalls(*fewCalls);
}

}  // namespace
}  // namespace platform
