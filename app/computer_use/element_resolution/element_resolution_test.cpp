// Finding elements again on a simulated target: by the id's path, and by a stored reference through
// the kept live element, the element at its path and a walk of the whole window.
#include <gtest/gtest.h>

#include "app/computer_use/accessibility_read/testing/simulated_window_fixture.hpp"
#include "app/computer_use/element_model/element_digests.hpp"
#include "app/computer_use/element_resolution/canonical_element_resolver.hpp"
#include "app/computer_use/element_resolution/element_reference_resolver.hpp"
#include "app/computer_use/search/search_window_tree_reading.hpp"

namespace wayfern {
namespace {

using ReferenceFailureCase = ComputerElementReferenceResolutionFailure::Case;
using Element = platform::AccessibilityElement;
using Value = platform::AccessibilityValue;

ComputerAccessibilityElementID parsedID(std::string_view text) { return *ComputerAccessibilityElementID::parse(text); }

// A simulated window whose elements name their parents, with a resolver of its references.
struct ResolutionWorld {
  ResolutionWorld() { linkParents(); }

  // Every child names its parent, as a real application's do.
  void linkParents() {
    for (const auto& [parent, children] : w.childrenOf) {
      for (const auto& child : children) w.accessibility.setAttribute(child, "AXParent", Value::element(parent));
    }
    w.accessibility.setAttribute(w.window, "AXParent", Value::element(w.application));
  }
  void setChildren(const Element& parent, std::vector<Element> children) {
    w.childrenOf[parent] = std::move(children);
    w.accessibility.setAttribute(parent, "AXChildren", Value::elements(w.childrenOf[parent]));
    linkParents();
  }
  Element row(std::string title, double y) {
    const auto made = w.accessibility.addElement(w.target, "AXCheckBox");
    w.accessibility.setAttribute(made, "AXTitle", Value::string(std::move(title)));
    w.accessibility.setAttribute(made, "AXPosition", Value::point({110, y}));
    w.accessibility.setAttribute(made, "AXSize", Value::size({200, 20}));
    w.accessibility.setAttribute(made, "AXWindow", Value::element(w.window));
    return made;
  }
  ComputerElementReferenceDescriptor stored(std::string_view elementID, bool keepsIdentity = true) {
    auto descriptor = resolver.describe(SimulatedWindow::kWindow, parsedID(elementID));
    if (!descriptor) throw std::runtime_error("no element at " + std::string(elementID));
    if (!keepsIdentity) descriptor->retainedIdentity.reset();
    return *descriptor;
  }

  SimulatedWindow w;
  MacOSComputerIndexPathResolver elements;
  MacOSComputerSearchWindowTreeReading tree{{w.accessibility, w.desktop, w.clock, w.windowResolver, elements}};
  MacOSComputerPageActionDirections directions;
  MacOSComputerElementReferenceResolver resolver{
      {w.accessibility, w.clock, w.desktop, w.windowResolver, w.reader, tree, directions}};
};

class ElementResolutionTest : public ::testing::Test, protected ResolutionWorld {};

TEST_F(ElementResolutionTest, FollowsTheIdsChildPositionsFromItsRoot) {
  const auto bar = w.accessibility.addElement(w.target, "AXMenuBar");
  const auto file = w.accessibility.addElement(w.target, "AXMenuBarItem");
  w.accessibility.setAttribute(bar, "AXChildren", Value::elements({file}));
  struct Case {
    std::string id;
    bool hasMenuBar;
    std::optional<Element> expected;
  };
  const std::vector<Case> cases = {
      {"0", false, w.window},       {"0/1/2", false, w.listRows[2]}, {"0/1/3", false, std::nullopt},
      {"0/3", false, std::nullopt}, {"m/0", true, file},            {"m/0", false, std::nullopt},
  };
  MacOSComputerIndexPathResolver paths;
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.id + (testCase.hasMenuBar ? " with a menu bar" : ""));
    if (testCase.hasMenuBar) {
      w.accessibility.setAttribute(w.application, "AXMenuBar", Value::element(bar));
    } else {
      w.accessibility.setAttributeError(w.application, "AXMenuBar", platform::AccessibilityError::noValue);
    }
    MacOSComputerAccessibilityReader reader;
    reader.client = &w.accessibility;
    reader.clock = &w.clock;
    reader.windowID = SimulatedWindow::kWindow;
    reader.deadline = w.clock.now() + std::chrono::seconds(5);
    const auto found = paths.resolve(parsedID(testCase.id), w.window, w.target, reader);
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

TEST(ElementReferenceResolverTest, ResolvesAStoredReferenceAfterTheWindowChanged) {
  struct Case {
    std::string name;
    std::string storedID;
    bool keepsIdentity;
    bool exact;
    std::function<void(ResolutionWorld&)> change;
    std::variant<std::string, ReferenceFailureCase> expected;  // the id found, or the failure
    std::vector<std::string> detail = {};                // mismatched fields, or ambiguous candidates
  };
  const std::vector<Case> cases = {
      {"unchanged, exactly", "0/1/1", true, true, [](auto&) {}, "0/1/1"},
      {"value changed, leniently", "0/2", true, false,
       [](auto& t) { t.w.accessibility.setAttribute(t.w.field, "AXValue", Value::string("new"), true); }, "0/2"},
      {"value changed, exactly", "0/2", true, true,
       [](auto& t) { t.w.accessibility.setAttribute(t.w.field, "AXValue", Value::string("new"), true); },
       ReferenceFailureCase::elementChanged},
      {"moved, kept element: the stored id stays", "0/1/1", true, true,
       [](auto& t) { t.setChildren(t.w.list, {t.w.listRows[0], t.row("delta", 110), t.w.listRows[1], t.w.listRows[2]}); },
       "0/1/1"},
      {"moved, no kept element: found by search under its new id", "0/1/1", false, true,
       [](auto& t) { t.setChildren(t.w.list, {t.w.listRows[0], t.row("delta", 110), t.w.listRows[1], t.w.listRows[2]}); },
       "0/1/2"},
      {"only the subrole changed on the kept element", "0/0", true, false,
       [](auto& t) { t.w.accessibility.setAttribute(t.w.button, "AXSubrole", Value::string("AXCloseButton")); },
       ReferenceFailureCase::identityMismatch, {"role", "subrole"}},
      {"replaced by a twin under the same path", "0/0", true, false,
       [](auto& t) {
         const auto twin = t.w.accessibility.addElement(t.w.target, "AXButton");
         t.w.accessibility.setAttribute(twin, "AXTitle", Value::string("OK"));
         t.w.accessibility.setAttribute(twin, "AXWindow", Value::element(t.w.window));
         t.w.accessibility.destroyElement(t.w.button);
         t.setChildren(t.w.window, {twin, t.w.list, t.w.field});
       },
       ReferenceFailureCase::identityMismatch, {"nativeElementIdentity"}},
      {"a twin, no kept element, is the element", "0/0", false, true,
       [](auto& t) {
         const auto twin = t.w.accessibility.addElement(t.w.target, "AXButton");
         t.w.accessibility.setAttribute(twin, "AXTitle", Value::string("OK"));
         t.setChildren(t.w.window, {twin, t.w.list, t.w.field});
       },
       "0/0"},
      {"removed", "0/1/1", true, false,
       [](auto& t) {
         t.w.accessibility.destroyElement(t.w.listRows[1]);
         t.setChildren(t.w.list, {t.w.listRows[0], t.w.listRows[2]});
       },
       ReferenceFailureCase::identityMismatch, {"nativeElementIdentity", "labelRevision"}},
      {"removed, no kept element", "0/1/2", false, false,
       [](auto& t) { t.setChildren(t.w.list, {t.w.listRows[0], t.w.listRows[1]}); }, ReferenceFailureCase::unavailable},
      {"two others match, none at the path", "0/1/1", false, false,
       [](auto& t) {
         std::vector<Element> rows{t.w.listRows[0], t.row("delta", 110)};
         for (int index = 2; index < 9; ++index) rows.push_back(t.row("filler " + std::to_string(index), 110));
         rows.push_back(t.row("beta", 130));
         rows.insert(rows.begin() + 2, t.row("beta", 130));
         t.setChildren(t.w.list, rows);
       },
       ReferenceFailureCase::ambiguous, {"0/1/10", "0/1/2"}},
      {"the window's number now belongs to another process", "0/0", true, false,
       [](auto& t) { t.w.desktop.setWindowOwner(SimulatedWindow::kWindow, t.w.target + 1); }, ReferenceFailureCase::unavailable},
      {"the window closed", "0/0", true, false, [](auto& t) { t.w.desktop.closeWindow(SimulatedWindow::kWindow); },
       ReferenceFailureCase::inspection},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    ResolutionWorld world;
    const auto descriptor = world.stored(testCase.storedID, testCase.keepsIdentity);
    const auto signature = world.resolver.resolve(descriptor, "e1", false);
    testCase.change(world);
    const auto resolved = world.resolver.resolve(descriptor, "e1", testCase.exact);
    if (const auto* failure = std::get_if<ReferenceFailureCase>(&testCase.expected)) {
      ASSERT_FALSE(resolved) << resolved->elementID.rawValue();
      EXPECT_EQ(resolved.error().kind, *failure) << foundation::writeJson(resolved.error().jsonValue()).value_or("?");
      if (*failure != ReferenceFailureCase::inspection) {
        EXPECT_EQ(resolved.error().reference, "e1");
      }
      if (*failure == ReferenceFailureCase::identityMismatch) {
        EXPECT_EQ(resolved.error().fields, testCase.detail);
      }
      if (*failure == ReferenceFailureCase::ambiguous) {
        std::vector<std::string> candidates;
        for (const auto& candidate : resolved.error().candidates) candidates.push_back(candidate.rawValue());
        EXPECT_EQ(candidates, testCase.detail);
      }
      continue;
    }
    ASSERT_TRUE(resolved) << foundation::writeJson(resolved.error().jsonValue()).value_or("?");
    EXPECT_EQ(resolved->elementID.rawValue(), std::get<std::string>(testCase.expected));
    const bool changed = testCase.name.starts_with("value changed");
    ASSERT_TRUE(signature);
    EXPECT_EQ(resolved->elementSignature != signature->elementSignature,
              changed || resolved->elementID != signature->elementID);
    EXPECT_TRUE(resolved->retainedIdentity.has_value());
  }
}

TEST_F(ElementResolutionTest, AnIndistinguishableElementThatChangedIsAMismatchOfItsFields) {
  auto descriptor = stored("0/0", false);
  descriptor.anchor.labelRevision.reset();
  const auto checkbox = w.accessibility.addElement(w.target, "AXCheckBox");
  setChildren(w.window, {checkbox, w.list, w.field});
  const auto resolved = resolver.resolve(descriptor, "0/0", false);
  ASSERT_FALSE(resolved);
  EXPECT_EQ(resolved.error().kind, ReferenceFailureCase::identityMismatch);
  EXPECT_EQ(resolved.error().fields, (std::vector<std::string>{"role"}));
}

TEST_F(ElementResolutionTest, ATruncatedWalkCannotTellAnElementWithoutItsLiveElementIsUnique) {
  const auto descriptor = stored("0/1/1", false);
  std::vector<Element> rows{w.listRows[0], row("delta", 110)};
  for (int index = 0; index < 400; ++index) rows.push_back(row("filler " + std::to_string(index), 110));
  rows.push_back(w.listRows[1]);
  setChildren(w.list, rows);
  // A slow target: the whole-window walk meets its deadline long before the moved row.
  w.accessibility.setCallLatency(w.target, std::chrono::milliseconds(50));
  const auto resolved = resolver.resolve(descriptor, "e2", false);
  ASSERT_FALSE(resolved);
  EXPECT_EQ(resolved.error().kind, ReferenceFailureCase::resolutionIncomplete)
      << foundation::writeJson(resolved.error().jsonValue()).value_or("?");
}

}  // namespace
}  // namespace wayfern
