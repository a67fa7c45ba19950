// End to end on a display of the test's own (Xvfb + openbox + the accessibility bus): inspect of the
// desktop target program's main window over AT-SPI.
#include <gtest/gtest.h>

#include "app/computer_use/accessibility_reader/atspi_reader_fixture.hpp"
#include "app/computer_use/inspect/inspect_executor.hpp"
#include "app/computer_use/window_resolution/window_resolver.hpp"

namespace wayfern {
namespace {

class AtspiInspectTest : public AtspiReaderFixture {
 protected:
  void SetUp() override {
    AtspiReaderFixture::SetUp();
    if (HasFatalFailure()) return;
    resolver_.emplace(*desktop_, *client_, clock_);
  }
  InspectResult<ComputerInspectResult> inspect(std::optional<std::string> root = std::nullopt) {
    const MacOSComputerInspectExecutor executor(
        MacOSComputerVisibleTreeReader{.windowResolver = &*resolver_, .scopedRootResolver = {}});
    std::optional<ComputerAccessibilityElementID> rootID;
    if (root) rootID = ComputerAccessibilityElementID::parse(*root);
    return executor.inspect({windowID_, target_->processID()}, rootID, {*client_, clock_, {}, std::nullopt});
  }
  static void flatten(const std::vector<ComputerInspectElement>& elements, std::vector<const ComputerInspectElement*>& out) {
    for (const auto& element : elements) {
      out.push_back(&element);
      flatten(element.children, out);
    }
  }
  std::optional<MacOSComputerWindowResolver> resolver_;
};

TEST_F(AtspiInspectTest, TheMainWindowIsDescribedSignedAndBounded) {
  const auto password = find("AXTextField", "AXSecureTextField");
  ASSERT_TRUE(password);
  ASSERT_TRUE(client_->setAttributeValue(*password, "AXValue", platform::AccessibilityValue::string("hunter2")));

  const auto started = clock_.now();
  const auto result = inspect();
  ASSERT_TRUE(result) << ::testing::PrintToString(result.error());
  EXPECT_LT(clock_.now() - started, std::chrono::seconds(10));
  EXPECT_EQ(result->windowID, windowID_);
  std::vector<const ComputerInspectElement*> all;
  flatten(result->elements, all);
  ASSERT_FALSE(all.empty());
  const ComputerInspectElement* pressMe = nullptr;
  for (const auto* element : all) {
    ASSERT_TRUE(element->id);
    EXPECT_TRUE(element->id->starts_with("0/") || element->id->starts_with("m")) << *element->id;
    EXPECT_TRUE(element->signature.has_value()) << *element->id;
    EXPECT_TRUE(result->referenceDescriptors.contains(*element->id)) << *element->id;
    if (element->description.starts_with("button \u201CPress me\u201D")) pressMe = element;
  }
  ASSERT_NE(pressMe, nullptr) << "no button \u201CPress me\u201D among " << all.size() << " elements";

  // Scoping to the button reads it alone, under the same id.
  const auto scoped = inspect(*pressMe->id);
  ASSERT_TRUE(scoped) << ::testing::PrintToString(scoped.error());
  ASSERT_EQ(scoped->elements.size(), 1u);
  EXPECT_EQ(scoped->elements[0].id, pressMe->id);
  EXPECT_EQ(scoped->elements[0].description, pressMe->description);

  const auto text = result->jsonText();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->find("hunter2"), std::string::npos) << "a password reached the answer";
  EXPECT_NE(text->find("Press me"), std::string::npos);
}

}  // namespace
}  // namespace wayfern
