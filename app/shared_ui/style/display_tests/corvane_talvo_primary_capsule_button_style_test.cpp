#include "app/shared_ui/style/corvane_talvo_primary_capsule_button_style.hpp"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <vector>

namespace wayfern {
namespace {

class CapsuleButtonTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check()) << "no display: run under xvfb-run"; }
  void SetUp() override {
    window = gtk_window_new();
    button = gtk_button_new_with_label("Upgrade");
    gtk_window_set_child(GTK_WINDOW(window), button);
    CorvaneTalvoPrimaryCapsuleButtonStyle::apply(GTK_BUTTON(button));
  }
  void TearDown() override { gtk_window_destroy(GTK_WINDOW(window)); }

  GtkWidget* window = nullptr;
  GtkWidget* button = nullptr;
};

TEST_F(CapsuleButtonTest, IsTwentySixHighWithTenOnEachSideOfItsLabel) {
  int minimumHeight = 0, naturalHeight = 0, naturalWidth = 0, labelWidth = 0;
  gtk_widget_measure(button, GTK_ORIENTATION_VERTICAL, -1, &minimumHeight, &naturalHeight, nullptr, nullptr);
  gtk_widget_measure(button, GTK_ORIENTATION_HORIZONTAL, -1, nullptr, &naturalWidth, nullptr, nullptr);
  gtk_widget_measure(gtk_button_get_child(GTK_BUTTON(button)), GTK_ORIENTATION_HORIZONTAL, -1, nullptr, &labelWidth,
                     nullptr, nullptr);
  EXPECT_EQ(naturalHeight, 26);
  EXPECT_EQ(naturalWidth, labelWidth + 20);
}

TEST_F(CapsuleButtonTest, OpacityFollowsEnabledAndPressedStates) {
  struct Case {
    bool enabled;
    bool pressed;
    double opacity;
  };
  const std::vector<Case> cases = {{true, false, 1.0}, {true, true, 0.78}, {false, false, 0.5}, {false, true, 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << " pressed " << c.pressed);
    gtk_widget_set_sensitive(button, c.enabled);
    if (c.pressed) {
      gtk_widget_set_state_flags(button, GTK_STATE_FLAG_ACTIVE, false);
    } else {
      gtk_widget_unset_state_flags(button, GTK_STATE_FLAG_ACTIVE);
    }
    // GTK keeps a widget's opacity in eight bits.
    EXPECT_NEAR(gtk_widget_get_opacity(button), c.opacity, 1.0 / 255);
  }
}

TEST(CorvaneTalvoPrimaryCapsuleButtonStyle, FillAndTextSwapWithTheScheme) {
  auto light =
      CorvaneTalvoPrimaryCapsuleButtonStyle::css(ColorScheme::light, CorvaneTalvoPrimaryCapsuleButtonStyle::font());
  auto dark =
      CorvaneTalvoPrimaryCapsuleButtonStyle::css(ColorScheme::dark, CorvaneTalvoPrimaryCapsuleButtonStyle::font());
  EXPECT_NE(light.find("background-color: rgba(0,0,0,1); color: rgba(255,255,255,1)"), std::string::npos) << light;
  EXPECT_NE(dark.find("background-color: rgba(255,255,255,1); color: rgba(0,0,0,1)"), std::string::npos) << dark;
}

}  // namespace
}  // namespace wayfern
