// End to end on a display of the test's own (Xvfb + openbox + the accessibility bus): the reader's
// facts and child lists of the desktop target program's widgets over AT-SPI.
#include <gtest/gtest.h>

#include <deque>

#include "app/computer_use/accessibility_reader/element_facts.hpp"
#include "app/computer_use/accessibility_reader/reader_fixture.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using platform::AccessibilityElement;
using platform::AccessibilityValue;
using Attribute = ComputerAccessibilityAttribute;
using Evidence = MacOSComputerChildVisibilityEvidence;

class AtspiReadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = platform::testing::DesktopSession::start();
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    platform::X11DesktopOptions options;
    options.displayName = session_->displayName();
    options.post = posted_.poster();
    auto desktop = platform::X11Desktop::open(std::move(options));
    ASSERT_TRUE(desktop) << desktop.error().describe();
    desktop_ = std::move(*desktop);
    auto client = platform::AtspiAccessibilityClient::open(
        {session_->sessionBusAddress(), session_->displayName(), posted_.poster(), desktop_.get(), desktop_.get(), 5s});
    ASSERT_TRUE(client) << client.error();
    client_ = std::move(*client);
    auto target = platform::testing::DesktopTargetProgram::start(*session_);
    ASSERT_TRUE(target) << target.error();
    target_ = std::move(*target);
    const auto window = target_->openWindow("main", "Target main");
    ASSERT_TRUE(window) << window.error();
    windowID_ = *window;
    ASSERT_TRUE(posted_.runUntil([&] { return findWindow(); })) << "the window never showed in the tree";
  }
  void TearDown() override {
    client_.reset();
    target_.reset();
    desktop_.reset();
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  bool findWindow() {
    const auto windows = client_->copyAttributeValue(client_->applicationElement(target_->processID()), "AXWindows");
    if (!windows) return false;
    for (const auto& candidate : windows->elementArray().value_or(std::vector<AccessibilityElement>{})) {
      if (client_->copyAttributeValue(candidate, "AXTitle") == AccessibilityValue::string("Target main")) {
        frame_ = candidate;
        return true;
      }
    }
    return false;
  }

  MacOSComputerAccessibilityReader reader(bool observing) {
    MacOSComputerAccessibilityReader result;
    result.client = client_.get();
    result.clock = &clock_;
    result.windowID = windowID_;
    result.deadline = clock_.now() + 10s;
    result.includesTextSelection = true;
    if (observing) {
      result.observationDiagnostics =
          std::make_shared<MacOSComputerAXObservationDiagnostics>(*client_, clock_, result.deadline);
    }
    return result;
  }

  // The first element (breadth first, lists left closed) whose role and subrole read so.
  std::optional<AccessibilityElement> find(std::string_view role, std::optional<std::string_view> subrole = {},
                                           std::optional<std::string_view> title = {}) {
    const auto plain = reader(false);
    std::deque<AccessibilityElement> queue{frame_};
    for (int visited = 0; !queue.empty() && visited < 2000; ++visited) {
      const auto element = queue.front();
      queue.pop_front();
      const auto elementRole = plain.readAttributeValue(element, "AXRole", Attribute::role).value_or(std::nullopt);
      const auto elementSubrole = plain.readAttributeValue(element, "AXSubrole", Attribute::subrole).value_or(std::nullopt);
      const auto elementTitle = plain.readAttributeValue(element, "AXTitle", Attribute::title).value_or(std::nullopt);
      if (elementRole == role && (!subrole || elementSubrole == *subrole) && (!title || elementTitle == *title)) {
        return element;
      }
      if (elementRole == "AXList") continue;
      const auto children = plain.readChildren(element);
      if (!children) continue;
      for (const auto& child : children->children) queue.push_back(child.element);
    }
    return std::nullopt;
  }

  foundation::SystemClock clock_;
  platform::testing::PostedWork posted_;
  std::unique_ptr<platform::testing::DesktopSession> session_;
  std::shared_ptr<platform::X11Desktop> desktop_;
  std::unique_ptr<platform::AtspiAccessibilityClient> client_;
  std::unique_ptr<platform::testing::DesktopTargetProgram> target_;
  std::uint32_t windowID_ = 0;
  AccessibilityElement frame_;
  MacOSComputerPageActionDirections pageScroll_;
};

TEST_F(AtspiReadsTest, FactsOfAButtonAnEntryAndThePasswordEntryWithoutItsValue) {
  const auto button = find("AXButton", std::nullopt, "Press me");
  ASSERT_TRUE(button);
  for (const bool observing : {false, true}) {
    const auto facts = readElementFacts(*button, reader(observing), pageScroll_);
    ASSERT_TRUE(facts) << ::testing::PrintToString(facts.error());
    EXPECT_EQ(facts->role, "AXButton");
    EXPECT_EQ(facts->title, "Press me");
    EXPECT_NE(std::ranges::find(facts->actionNames, "AXPress"), facts->actionNames.end());
    EXPECT_EQ(facts->enabled, true);
    EXPECT_TRUE(facts->scrollAxes.empty());
  }

  const auto entry = find("AXTextField");
  ASSERT_TRUE(entry);
  ASSERT_TRUE(client_->setAttributeValue(*entry, "AXValue", AccessibilityValue::string("hello world")));
  ASSERT_TRUE(client_->setAttributeValue(*entry, "AXSelectedTextRange", AccessibilityValue::range({6, 5})));
  const auto entryFacts = readElementFacts(*entry, reader(true), pageScroll_);
  ASSERT_TRUE(entryFacts) << ::testing::PrintToString(entryFacts.error());
  EXPECT_EQ(entryFacts->subrole, std::nullopt) << "the plain entry comes first";
  EXPECT_EQ(entryFacts->value, "hello world");
  EXPECT_EQ(entryFacts->selectedText, "world");
  EXPECT_EQ(entryFacts->selectedTextRange, (ComputerAccessibilityTextRange{6, 5}));
  EXPECT_TRUE(std::ranges::any_of(entryFacts->settableAttributes, [](const auto& attribute) {
    return attribute.name == "AXValue" && attribute.valueType == ComputerAccessibilityValueType::string;
  }));

  const auto password = find("AXTextField", "AXSecureTextField");
  ASSERT_TRUE(password);
  ASSERT_TRUE(client_->setAttributeValue(*password, "AXValue", AccessibilityValue::string("hunter2")));
  ASSERT_TRUE(client_->setAttributeValue(*password, "AXSelectedTextRange", AccessibilityValue::range({0, 7})));
  const auto passwordFacts = readElementFacts(*password, reader(true), pageScroll_);
  ASSERT_TRUE(passwordFacts) << ::testing::PrintToString(passwordFacts.error());
  EXPECT_EQ(passwordFacts->value, std::nullopt);
  EXPECT_EQ(passwordFacts->selectedText, std::nullopt);
  EXPECT_EQ(passwordFacts->nativeValueEvidence, std::nullopt);
  for (const auto& attribute : passwordFacts->settableAttributes) {
    EXPECT_NE(attribute.nativeType, "string") << attribute.name << " gave its text";
  }
}

TEST_F(AtspiReadsTest, TheLongListIsReadInChunksWithinAnObservation) {
  const auto list = find("AXList");
  ASSERT_TRUE(list);
  const auto observing = reader(true);
  const auto shown = observing.readChildren(*list);
  ASSERT_TRUE(shown) << ::testing::PrintToString(shown.error());
  ASSERT_GT(shown->children.size(), 3u);
  EXPECT_LT(shown->children.size(), 150u);
  EXPECT_TRUE(shown->incomplete) << "only the rows in the viewport of 150";
  for (std::size_t i = 0; i < shown->children.size(); ++i) {
    EXPECT_EQ(shown->children[i].index, static_cast<std::int64_t>(i)) << "the list shows from its top";
    EXPECT_EQ(shown->children[i].visibilityEvidence, Evidence::visibleChildren);
  }
  const auto ranged = observing.observationDiagnostics->rangedElementCount();
  EXPECT_EQ(ranged, 100) << "one chunk held every shown row";
  EXPECT_FALSE(observing.observationDiagnostics->traversalLimited());

  const auto every = reader(false).readVisibleChildren(*list);
  ASSERT_TRUE(every);
  ASSERT_EQ(every->children.size(), 150u);
  EXPECT_EQ(every->children.front().element, shown->children.front().element);
  EXPECT_EQ(every->children.back().index, 149);
  EXPECT_EQ(every->children.back().visibilityEvidence, Evidence::unfilteredChildren);
}

}  // namespace
}  // namespace wayfern
