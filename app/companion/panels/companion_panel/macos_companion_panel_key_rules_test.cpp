#include "app/companion/panels/companion_panel/macos_companion_panel_key_rules.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using Mode = CompanionPresentationMode;

TEST(CompanionPanelKeyRules, NoPanelBecomesKeyWhileAnyIsClosingAndNestedClosesRestoreTheOuterOne) {
  EXPECT_TRUE(companionPanelCanBecomeKey());
  {
    CompanionPanelClosingGuard outer(7);
    EXPECT_FALSE(companionPanelCanBecomeKey());
    {
      CompanionPanelClosingGuard inner(9);
      EXPECT_EQ(CompanionPanelClosingGuard::closingWindowNumber(), 9u);
    }
    EXPECT_EQ(CompanionPanelClosingGuard::closingWindowNumber(), 7u);
    MacOSCompanionPanelKeyActivationGate gate;
    EXPECT_FALSE(companionPanelReportsKeyActivation(Mode::desktopAttachment, gate)) << "reported while closing";
  }
  EXPECT_TRUE(companionPanelCanBecomeKey());
}

TEST(CompanionPanelKeyRules, KeyActivationIsReportedOnlyForUnrequestedKeyChangesOfAnAttachedPanel) {
  MacOSCompanionPanelKeyActivationGate gate;
  EXPECT_TRUE(companionPanelReportsKeyActivation(Mode::desktopAttachment, gate));
  EXPECT_FALSE(companionPanelReportsKeyActivation(Mode::fullscreenTile, gate));
  {
    SuppressedKeyRequest request(gate);
    SuppressedKeyRequest nested(gate);
    EXPECT_EQ(gate.reportingSuppressionDepth, 2);
    EXPECT_FALSE(companionPanelReportsKeyActivation(Mode::desktopAttachment, gate));
  }
  EXPECT_EQ(gate.reportingSuppressionDepth, 0);
  EXPECT_FALSE(companionPanelCanBecomeMain(Mode::desktopAttachment));
  EXPECT_TRUE(companionPanelCanBecomeMain(Mode::fullscreenTile));
}

}  // namespace
}  // namespace wayfern
