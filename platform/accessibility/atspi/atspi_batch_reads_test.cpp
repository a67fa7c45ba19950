// End to end against the desktop target: several elements' attributes read in one call answer what
// each element's own calls answer, and a stopped target fails its elements of a batch once, within
// their time-out, while the rest of the batch reads on.
#include <gtest/gtest.h>

#include <signal.h>

#include <deque>

#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/accessibility/testing/accessibility_printing.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"

namespace platform {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;
using testing::DesktopTargetProgram;

class AtspiBatchReadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = DesktopSession::start();
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    auto client = AtspiAccessibilityClient::open(
        {session_->sessionBusAddress(), session_->displayName(), posted_.poster(), nullptr, nullptr, 5s});
    ASSERT_TRUE(client) << client.error();
    client_ = std::move(*client);
    ASSERT_TRUE(client_->isProcessTrusted()) << client_->busFailure();
  }
  void TearDown() override {
    client_.reset();
    targets_.clear();
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  DesktopTargetProgram& startTarget() {
    auto target = DesktopTargetProgram::start(*session_);
    if (!target) {
      ADD_FAILURE() << target.error();
      std::abort();
    }
    targets_.push_back(std::move(*target));
    return *targets_.back();
  }

  AccessibilityElement openWindow(DesktopTargetProgram& target, const std::string& title) {
    EXPECT_TRUE(target.openWindow("main", title));
    std::optional<AccessibilityElement> frame;
    EXPECT_TRUE(posted_.runUntil([&] {
      const auto windows = client_->copyAttributeValue(client_->applicationElement(target.processID()), "AXWindows");
      const auto elements = windows ? windows->elementArray() : std::nullopt;
      if (!elements || elements->empty()) return false;
      frame = elements->front();
      return true;
    })) << "the window never showed in the accessibility tree";
    return frame.value_or(AccessibilityElement{});
  }

  // Every element of the window, breadth first, read one attribute at a time.
  std::vector<AccessibilityElement> treeOf(const AccessibilityElement& window) {
    std::vector<AccessibilityElement> elements;
    std::deque<AccessibilityElement> queue{window};
    while (!queue.empty()) {
      elements.push_back(queue.front());
      queue.pop_front();
      const auto children = client_->copyAttributeValue(elements.back(), "AXChildren");
      for (const auto& child : children ? children->elementArray().value_or(std::vector<AccessibilityElement>{})
                                        : std::vector<AccessibilityElement>{}) {
        queue.push_back(child);
      }
    }
    return elements;
  }

  testing::PostedWork posted_;
  std::unique_ptr<DesktopSession> session_;
  std::unique_ptr<AtspiAccessibilityClient> client_;
  std::vector<std::unique_ptr<DesktopTargetProgram>> targets_;
};

TEST_F(AtspiBatchReadsTest, SeveralElementsReadInOneCallAnswerWhatEachElementsOwnReadsAnswer) {
  auto& target = startTarget();
  const auto window = openWindow(target, "Batched");
  auto elements = treeOf(window);
  ASSERT_GT(elements.size(), 200u) << "the whole window with its list rows";
  // An element that is gone fails on its own.
  const AccessibilityElement gone{window.processID, window.peer, "/org/a11y/atspi/accessible/gone"};
  elements.insert(elements.begin() + 3, gone);
  const std::vector<std::string> attributes{
      "AXRole",  "AXSubrole",  "AXTitle", "AXValue",    "AXEnabled", "AXFocused",           "AXPosition",
      "AXSize",  "AXChildren", "AXFrame", "AXParent",   "AXWindow",  "AXNumberOfCharacters", "AXDescription",
      "AXSelected", "AXExpanded"};

  const auto batched = client_->copyMultipleAttributeValuesOfElements(elements, attributes);
  ASSERT_EQ(batched.size(), elements.size());
  bool sawSecret = false;
  for (std::size_t index = 0; index < elements.size(); ++index) {
    SCOPED_TRACE(elements[index].path);
    if (elements[index] == gone) {
      EXPECT_EQ(batched[index], std::unexpected(AccessibilityError::invalidUIElement));
      continue;
    }
    ASSERT_TRUE(batched[index]) << ::testing::PrintToString(batched[index]);
    ASSERT_EQ(batched[index]->size(), attributes.size());
    EXPECT_EQ(batched[index], client_->copyMultipleAttributeValues(elements[index], attributes));
    for (std::size_t attribute = 0; attribute < attributes.size(); ++attribute) {
      const auto own = client_->copyAttributeValue(elements[index], attributes[attribute]);
      EXPECT_EQ((*batched[index])[attribute], own ? *own : AccessibilityValue::error(own.error())) << attributes[attribute];
    }
    // A password field's text stays out of a batch too.
    if ((*batched[index])[1] == AccessibilityValue::string("AXSecureTextField")) {
      sawSecret = true;
      EXPECT_EQ((*batched[index])[3], AccessibilityValue::error(AccessibilityError::noValue));
      EXPECT_EQ((*batched[index])[12], AccessibilityValue::error(AccessibilityError::noValue));
    }
  }
  EXPECT_TRUE(sawSecret) << "the window holds a password field";
}

TEST_F(AtspiBatchReadsTest, AStoppedTargetFailsItsElementsOfABatchWithinTheirTimeOutWhileTheOthersRead) {
  auto& stopped = startTarget();
  auto& running = startTarget();
  const auto stoppedWindow = openWindow(stopped, "Stopped");
  const auto runningWindow = openWindow(running, "Running");
  auto stoppedElements = treeOf(stoppedWindow);
  stoppedElements.resize(40);
  auto elements = treeOf(runningWindow);
  elements.resize(40);
  const auto runningCount = elements.size();
  elements.insert(elements.end(), stoppedElements.begin(), stoppedElements.end());
  ASSERT_TRUE(client_->setMessagingTimeout(client_->applicationElement(stopped.processID()), 0.5));
  const std::vector<std::string> attributes{"AXRole", "AXTitle", "AXPosition", "AXChildren"};

  ASSERT_EQ(::kill(stopped.processID(), SIGSTOP), 0);
  const auto started = std::chrono::steady_clock::now();
  const auto batched = client_->copyMultipleAttributeValuesOfElements(elements, attributes);
  const auto took = std::chrono::steady_clock::now() - started;
  ::kill(stopped.processID(), SIGCONT);

  ASSERT_EQ(batched.size(), elements.size());
  for (std::size_t index = 0; index < elements.size(); ++index) {
    if (index < runningCount) {
      ASSERT_TRUE(batched[index]) << index << ": " << ::testing::PrintToString(batched[index]);
      EXPECT_EQ(batched[index], client_->copyMultipleAttributeValues(elements[index], attributes)) << index;
    } else {
      EXPECT_EQ(batched[index], std::unexpected(AccessibilityError::cannotComplete)) << index;
    }
  }
  EXPECT_GE(took, 450ms);
  EXPECT_LT(took, 2s) << "the stopped target's calls waited side by side, not one after another";
}

}  // namespace
}  // namespace platform
