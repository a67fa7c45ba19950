// Finding elements again on a simulated target: by the id's path, and by a stored reference matched
// against what the path holds now.
#include <gtest/gtest.h>

#include "app/computer_use/accessibility_reader/reader_fixture.hpp"
#include "app/computer_use/element_model/element_digests.hpp"
#include "app/computer_use/element_resolution/canonical_element_resolver.hpp"
#include "app/computer_use/element_resolution/element_reference_resolver.hpp"
#include "app/computer_use/window_resolution/window_resolver.hpp"

namespace wayfern {
namespace {

using ResolutionCase = ComputerElementReferenceResolutionFailure::Case;

class ElementResolutionTest : public ReaderFixture {
 protected:
  ElementResolutionTest() {
    window = element("AXWindow");
    accessibility.setWindowNumber(window, kWindow);
    accessibility.setAttribute(application, "AXWindows", Value::elements({window}));
    group = element("AXGroup");
    accessibility.setAttribute(group, "AXTitle", Value::string("Toolbar"));
    first = titled("AXButton", "Back");
    second = titled("AXButton", "Forward");
    accessibility.setAttribute(window, "AXChildren", Value::elements({group}));
    accessibility.setAttribute(group, "AXChildren", Value::elements({first, second}));
  }
  Element titled(std::string_view role, std::string title) {
    const auto made = element(role);
    accessibility.setAttribute(made, "AXTitle", Value::string(std::move(title)));
    accessibility.setAttribute(made, "AXEnabled", Value::boolean(true));
    return made;
  }
  static ComputerAccessibilityElementID id(std::string_view text) { return *ComputerAccessibilityElementID::parse(text); }

  MacOSComputerIndexPathResolver paths;
  MacOSComputerWindowNumberResolver windows;
  MacOSComputerPageActionDirections directions;
  MacOSComputerElementReferenceResolver references{accessibility, clock, windows, paths, directions};
  Element window;
  Element group;
  Element first;
  Element second;
};

TEST_F(ElementResolutionTest, FollowsTheIdsChildPositionsFromItsRoot) {
  const auto bar = element("AXMenuBar");
  const auto file = titled("AXMenuBarItem", "File");
  accessibility.setAttribute(bar, "AXChildren", Value::elements({file}));
  struct Case {
    std::string id;
    bool hasMenuBar;
    std::optional<Element> expected;
  };
  const std::vector<Case> cases = {
      {"0", false, window},           {"0/0/1", false, second}, {"0/0/2", false, std::nullopt},
      {"0/1", false, std::nullopt},   {"m/0", true, file},       {"m/0", false, std::nullopt},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.id + (testCase.hasMenuBar ? " with a menu bar" : ""));
    if (testCase.hasMenuBar) {
      accessibility.setAttribute(application, "AXMenuBar", Value::element(bar));
    } else {
      accessibility.setAttributeError(application, "AXMenuBar", Error::noValue);
    }
    const auto found = paths.resolve(id(testCase.id), window, kTarget, plainReader());
    if (testCase.expected) {
      ASSERT_TRUE(found) << ::testing::PrintToString(found.error());
      EXPECT_EQ(*found, *testCase.expected);
    } else {
      ASSERT_FALSE(found);
      EXPECT_EQ(found.error().kind, ComputerInspectFailure::Case::elementUnavailable);
      EXPECT_EQ(found.error().elementID, testCase.id);
    }
  }
}

TEST_F(ElementResolutionTest, MatchesAStoredReferenceAgainstWhatItsPathHoldsNow) {
  struct Case {
    std::string name;
    bool keepsIdentity;
    std::function<void()> change;
    bool exact;
    std::optional<ResolutionCase> failure;
  };
  const std::vector<Case> cases = {
      {"unchanged", true, [] {}, true, std::nullopt},
      {"disabled, asked leniently", true, [this] { accessibility.setAttribute(second, "AXEnabled", Value::boolean(false)); },
       false, std::nullopt},
      {"disabled, asked exactly", true, [this] { accessibility.setAttribute(second, "AXEnabled", Value::boolean(false)); },
       true, ResolutionCase::elementChanged},
      {"replaced by a twin", true,
       [this] { accessibility.setAttribute(group, "AXChildren", Value::elements({first, titled("AXButton", "Forward")})); },
       true, ResolutionCase::resolutionIncomplete},
      {"a twin, the element not retained", false,
       [this] { accessibility.setAttribute(group, "AXChildren", Value::elements({first, titled("AXButton", "Forward")})); },
       true, std::nullopt},
      {"moved away", true, [this] { accessibility.setAttribute(group, "AXChildren", Value::elements({second})); }, true,
       ResolutionCase::resolutionIncomplete},
      {"the window closed", true, [this] { accessibility.setAttribute(application, "AXWindows", Value::elements({})); },
       true, ResolutionCase::unavailable},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    accessibility.setAttribute(application, "AXWindows", Value::elements({window}));
    accessibility.setAttribute(group, "AXChildren", Value::elements({first, second}));
    accessibility.setAttribute(second, "AXEnabled", Value::boolean(true));
    auto stored = references.describe(kWindow, kTarget, id("0/0/1"));
    ASSERT_TRUE(stored) << ::testing::PrintToString(stored.error());
    EXPECT_EQ(stored->anchor.role, "AXButton");
    EXPECT_EQ(stored->anchor.ancestorRevisions.size(), 1u) << "the toolbar names the button's place";
    if (!testCase.keepsIdentity) stored->retainedIdentity.reset();
    testCase.change();
    const auto resolved = references.resolve(*stored, "e7", testCase.exact);
    if (testCase.failure) {
      ASSERT_FALSE(resolved);
      EXPECT_EQ(resolved.error().kind, *testCase.failure);
      EXPECT_EQ(resolved.error().reference, "e7");
      continue;
    }
    ASSERT_TRUE(resolved) << foundation::writeJson(resolved.error().jsonValue()).value_or("?");
    EXPECT_EQ(resolved->elementID, id("0/0/1"));
    const auto described = references.describe(kWindow, kTarget, id("0/0/1"));
    ASSERT_TRUE(described);
    EXPECT_EQ(resolved->retainedIdentity, described->retainedIdentity);
  }
}

TEST_F(ElementResolutionTest, AnIndistinguishableElementThatChangedIsAMismatchOfItsFields) {
  auto stored = references.describe(kWindow, kTarget, id("0/0/1"));
  ASSERT_TRUE(stored);
  stored->retainedIdentity.reset();
  stored->anchor.labelRevision.reset();
  accessibility.setAttribute(group, "AXChildren", Value::elements({first, element("AXCheckBox")}));
  const auto resolved = references.resolve(*stored, "0/0/1", false);
  ASSERT_FALSE(resolved);
  EXPECT_EQ(resolved.error().kind, ResolutionCase::identityMismatch);
  EXPECT_EQ(resolved.error().fields, (std::vector<std::string>{"role"}));
}

}  // namespace
}  // namespace wayfern
