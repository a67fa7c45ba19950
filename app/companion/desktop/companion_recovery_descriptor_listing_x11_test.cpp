// On a display of the test's own: the companion's recovery descriptor names the desktop target and a
// Debian application as computer use's listing of running applications does.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "app/companion/desktop/desktop_companion_running_applications.hpp"
#include "app/companion/desktop/macos_companion_recovery_descriptor_capture.hpp"
#include "app/computer_use/observation/listing/testing/atspi_listing_fixture.hpp"
#include "app/computer_use/real_applications/testing/document_editor.hpp"
#include "app/computer_use/window_resolution/window_record.hpp"

namespace wayfern {
namespace {

using CompanionRecoveryDescriptorListingX11Test = AtspiListingFixture;

// The descriptor's bundle identifier and application name are the listing's, for our target (named by its
// executable) and for mousepad (named by its installed entry).
TEST_F(CompanionRecoveryDescriptorListingX11Test, NamesTheApplicationAsTheListingDoes) {
  DesktopCompanionRunningApplications companionApplications(*desktop_);
  const auto expectSameIdentity = [&](WindowIdentity identity, const ComputerRunningApplication& expected) {
    const auto captured = captureRecoveryDescriptor(identity, *client_, companionApplications);
    ASSERT_TRUE(captured) << captured.error().value.index();
    EXPECT_EQ(captured->descriptor.bundleIdentifier(), expected.bundleIdentifier);
    EXPECT_EQ(captured->applicationDisplayName, expected.name);
    EXPECT_EQ(listedApplication(identity.processID), expected) << "the listing changed while the test read it";
  };
  const auto target = static_cast<std::int32_t>(target_->processID());
  const auto listedTarget = listedApplication(target);
  ASSERT_TRUE(listedTarget);
  EXPECT_EQ(listedTarget->bundleIdentifier, executableOf(target_->processID()));
  expectSameIdentity({windowID_, target}, *listedTarget);

  auto child = testing::startDocumentEditor(*session_);
  ASSERT_TRUE(child) << child.error();
  const auto editor = static_cast<std::int32_t>(child->processID());
  // Listed by its entry once its window names its application id.
  std::optional<ComputerRunningApplication> listedEditor;
  ASSERT_TRUE(posted_.runUntil(
      [&] {
        listedEditor = listedApplication(editor);
        return listedEditor && listedEditor->bundleIdentifier == "org.xfce.mousepad";
      },
      std::chrono::seconds(30), std::chrono::milliseconds(100)))
      << "mousepad was listed as " << (listedEditor ? listedEditor->bundleIdentifier : "nothing");
  EXPECT_EQ(listedEditor->name, "Mousepad");
  const auto windows = MacOSComputerWindowRecord::listWindows(*desktop_, editor, true);
  ASSERT_TRUE(windows && !windows->empty());
  expectSameIdentity({windows->front().windowID, editor}, *listedEditor);
}

}  // namespace
}  // namespace wayfern
