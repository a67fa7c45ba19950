// The companion target's geometry read from a real X server (Xvfb and openbox of the test's own) about a
// window of mousepad, a Debian editor: where it is, on which screen, and the checks' refusals for a
// window that is someone else's, gone, or minimised.
#include "app/conversation/desktop_services/picker/macos_conversation_attachment_picker_system_geometry.hpp"

#include <gtest/gtest.h>

#include "app/conversation/desktop_services/picker/testing/editor_on_desktop.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using GeometryFailure = MacOSConversationAttachmentPickerTargetGeometryFailure;
namespace key = platform::window_record_key;

class PickerTargetGeometryOnTheDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = platform::testing::DesktopSession::start();
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    ASSERT_NO_FATAL_FAILURE(
        editor_.start(*session_, posted_.poster(), [this](const auto& done) { return posted_.runUntil(done, 30s); }));
    desktop_ = &editor_.desktop();
  }
  void TearDown() override {
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  ConversationAttachmentPickerTargetWindow target() { return {editor_.window(), editor_.processID()}; }
  bool run(const std::vector<std::string>& arguments) {
    auto tool = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/xdotool"), arguments,
                                              session_->clientEnvironment());
    if (!tool) return false;
    const auto ended = tool->waitForExit(kWaitLimit);
    return ended && *ended == platform::ChildTermination{platform::ChildTermination::Kind::exited, 0};
  }

  std::unique_ptr<platform::testing::DesktopSession> session_;
  platform::testing::PostedWork posted_;
  testing::EditorOnDesktop editor_;
  platform::X11Desktop* desktop_ = nullptr;
};

TEST_F(PickerTargetGeometryOnTheDesktopTest, TheEditorsFrameIsReadOnItsScreenAndRefusedWhenItIsNotTheTarget) {
  const auto window = target();
  ASSERT_TRUE(run({"windowsize", "--sync", std::to_string(window.windowID), "700", "500"}));
  ASSERT_TRUE(run({"windowmove", "--sync", std::to_string(window.windowID), "200", "150"}));
  std::optional<platform::DesktopRect> bounds;
  ASSERT_TRUE(posted_.runUntil([&] {
    const auto records = desktop_->copyWindowRecords(window.windowID);
    bounds = records && records->size() == 1 ? platform::rectFromBoundsRecord(*records->front().find(key::bounds))
                                             : std::nullopt;
    return bounds && bounds->x >= 190 && bounds->x <= 210;
  }));
  const auto screens = desktop_->screens();
  ASSERT_EQ(screens.size(), 1u);

  const auto presentation = readSystemTargetGeometry(*desktop_, *desktop_, window);
  ASSERT_TRUE(presentation) << foundation::caseName(presentation.error());
  EXPECT_EQ(presentation->windowID, window.windowID);
  // The frame in the bottom-left space: the screen's height less the frame's bottom edge.
  EXPECT_EQ(presentation->frame,
            (GeometryRect{bounds->x, screens[0].frame.height - bounds->maxY(), bounds->width, bounds->height}));
  const auto& visible = screens[0].visibleFrame;
  EXPECT_EQ(presentation->visibleScreenFrame, (GeometryRect{visible.x, visible.y, visible.width, visible.height}));
  // A 600 x 400 chooser centred over it.
  const auto chooser = centeredPanelFrame(*presentation, 600, 400);
  EXPECT_EQ(chooser.x, presentation->frame.x + (presentation->frame.width - 600) / 2);

  EXPECT_EQ(readSystemTargetGeometry(*desktop_, *desktop_, {window.windowID, window.processID + 1}).error(),
            GeometryFailure::identityMismatch);
  EXPECT_EQ(readSystemTargetGeometry(*desktop_, *desktop_, {0x7ffffff0, window.processID}).error(),
            GeometryFailure::targetMissing);
  ASSERT_TRUE(run({"windowminimize", "--sync", std::to_string(window.windowID)}));
  ASSERT_TRUE(posted_.runUntil([&] {
    const auto read = readSystemTargetGeometry(*desktop_, *desktop_, window);
    return !read && read.error() == GeometryFailure::targetNotVisible;
  }));
}

// The records as the checks read them: kinds kept, so a Boolean number or a fraction is still refused.
TEST(PickerWindowInformationTest, RecordsKeepTheirKindsUnderTheChecksNames) {
  using platform::RecordValue;
  const platform::WindowRecordList records{RecordValue::dictionary({
      {std::string(key::windowNumber), RecordValue::boolean(true)},
      {std::string(key::ownerPID), RecordValue::real(12.5)},
      {std::string(key::layer), RecordValue::integer(0)},
      {std::string(key::isOnScreen), RecordValue::integer(1)},
      {std::string(key::bounds), platform::boundsRecord({1, 2, 3, 4})},
      {std::string(key::name), RecordValue::text("left out")},
  })};
  const auto json = windowInformationOf(records);
  const auto& entry = json.ifArray()->front();
  EXPECT_NE(entry.find("number")->ifBool(), nullptr);
  EXPECT_NE(entry.find("ownerPID")->ifNumber(), nullptr);
  EXPECT_NE(entry.find("onscreen")->ifInteger(), nullptr);
  EXPECT_EQ(entry.find("name"), nullptr);
  EXPECT_EQ(*entry.find("bounds")->find("Height")->ifNumber() + 0, 4);
  EXPECT_EQ(targetPresentationFromWindowInformation(json, {1, 12}, {}, 0).error(), GeometryFailure::identityMismatch);
}

}  // namespace
}  // namespace wayfern
