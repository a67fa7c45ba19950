#include "app/conversation/desktop_services/picker/macos_conversation_attachment_picker_target_geometry.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using GeometryFailure = MacOSConversationAttachmentPickerTargetGeometryFailure;
constexpr ConversationAttachmentPickerTargetWindow kTarget{4242, 777};

// The main display 1000 x 800 at the origin, a second one to its right.
const std::vector<ConversationPickerScreen> kScreens = {
    {1, {0, 0, 1000, 800}, {0, 0, 1000, 770}},
    {2, {1000, 0, 1000, 800}, {1000, 0, 1000, 770}},
};

std::optional<foundation::Json> serverAnswer(const std::string& text) { return *foundation::readJson(text); }

std::string window(const std::string& number, const std::string& layer, const std::string& onscreen,
                   const std::string& bounds = R"({"X":100,"Y":100,"Width":400,"Height":300})") {
  return R"([{"number":)" + number + R"(,"ownerPID":777,"layer":)" + layer + R"(,"onscreen":)" + onscreen +
         R"(,"bounds":)" + bounds + "}]";
}

std::string twoWindows() {
  const std::string one = window("4242", "0", "true");
  return one.substr(0, one.size() - 1) + "," + one.substr(1);
}

TEST(PickerTargetGeometryTest, TheFirstFailedCheckNamesTheFailure) {
  struct Case {
    const char* what;
    std::optional<foundation::Json> answer;
    std::vector<ConversationPickerScreen> screens;
    GeometryFailure expected;
  };
  const std::vector<Case> cases = {
      {"no answer", std::nullopt, kScreens, GeometryFailure::queryUnavailable},
      {"not a list", serverAnswer(std::string("{}")), kScreens, GeometryFailure::resultInvalid},
      {"no window", serverAnswer(std::string("[]")), kScreens, GeometryFailure::targetMissing},
      {"two windows", serverAnswer(twoWindows()),
       kScreens, GeometryFailure::resultInvalid},
      {"number as a Boolean", serverAnswer(window("true", "0", "true")), kScreens, GeometryFailure::identityMismatch},
      {"number 12.5", serverAnswer(window("12.5", "0", "true")), kScreens, GeometryFailure::identityMismatch},
      {"another window", serverAnswer(window("4243", "0", "true")), kScreens, GeometryFailure::identityMismatch},
      {"layer missing", serverAnswer(std::string(R"([{"number":4242,"ownerPID":777,"onscreen":true}])")), kScreens,
       GeometryFailure::targetLayerInvalid},
      {"on-screen as the number 1", serverAnswer(window("4242", "0", "1")), kScreens, GeometryFailure::targetNotVisible},
      {"floating layer", serverAnswer(window("4242", "3", "true")), kScreens, GeometryFailure::targetLayerInvalid},
      {"no width", serverAnswer(window("4242", "0", "true", R"({"X":1,"Y":1,"Width":0,"Height":5})")), kScreens,
       GeometryFailure::boundsInvalid},
      {"main display off the origin", serverAnswer(window("4242", "0", "true")),
       {{1, {10, 0, 1000, 800}, {10, 0, 1000, 770}}, kScreens[1]}, GeometryFailure::displayTopologyInvalid},
      {"outside every display", serverAnswer(window("4242", "0", "true", R"({"X":5000,"Y":100,"Width":400,"Height":300})")),
       kScreens, GeometryFailure::targetOutsideDisplays},
      {"equal halves on two displays", serverAnswer(window("4242", "0", "true", R"({"X":800,"Y":100,"Width":400,"Height":300})")),
       kScreens, GeometryFailure::targetOutsideDisplays},
  };
  for (const auto& c : cases) {
    const auto presentation = targetPresentationFromWindowInformation(c.answer, kTarget, c.screens, 1);
    ASSERT_FALSE(presentation.has_value()) << c.what;
    EXPECT_EQ(presentation.error(), c.expected) << c.what;
  }
}

TEST(PickerTargetGeometryTest, BoundsTurnToTheBottomLeftSpaceOnTheDisplayShowingMostOfThem) {
  const auto presentation = targetPresentationFromWindowInformation(
      serverAnswer(window("4242", "0", "true", R"({"X":900,"Y":100,"Width":400,"Height":300})")), kTarget, kScreens, 1);
  ASSERT_TRUE(presentation.has_value());
  EXPECT_EQ(presentation->frame, (GeometryRect{900, 400, 400, 300}));
  EXPECT_EQ(presentation->visibleScreenFrame, kScreens[1].visibleFrame);
}

TEST(PickerTargetGeometryTest, ThePanelIsCentredOverTheTargetAndKeptInsideTheVisibleFrame) {
  const MacOSConversationAttachmentPickerTargetPresentation middle{1, {200, 200, 400, 300}, {0, 0, 1000, 770}};
  EXPECT_EQ(centeredPanelFrame(middle, 200, 100), (GeometryRect{300, 300, 200, 100}));
  const MacOSConversationAttachmentPickerTargetPresentation nearEdge{1, {900, 700, 100, 60}, {0, 0, 1000, 770}};
  EXPECT_EQ(centeredPanelFrame(nearEdge, 300, 200), (GeometryRect{700, 570, 300, 200}));
  EXPECT_EQ(centeredPanelFrame(middle, 1200, 100), (GeometryRect{0, 300, 1200, 100}));
}

}  // namespace
}  // namespace wayfern
