// The home window's registration in real windows under a virtual display: what it registers while its
// widget is in a window, and what the opening action brings forward.
#include "app/home/registration/home_window_registration.hpp"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/account/native_sign_in/sign_in_window/macos_sign_in_window.hpp"
#include "app/home/registration/macos_home_window_activator.hpp"

namespace wayfern {
namespace {

void settle() {
  for (int i = 0; i < 30; ++i) g_main_context_iteration(nullptr, FALSE);
}

class HomeWindowRegistrationTest : public ::testing::Test {
 protected:
  HomeWindowRegistrationTest() { gtk_init(); }
  ~HomeWindowRegistrationTest() override {
    MacOSSignInWindow::setFallbackPresenter({});
    for (auto* window : windows_) gtk_window_destroy(window);
    settle();
  }

  GtkWindow* window() {
    windows_.push_back(GTK_WINDOW(gtk_window_new()));
    return windows_.back();
  }
  GtkWidget* registrationView() {
    return HomeWindowRegistration::makeView(
        [this](std::function<void()> bringToFront) {
          ++registrations_;
          bringToFront_ = std::move(bringToFront);
        },
        [this] {
          ++unregistrations_;
          bringToFront_ = {};
        });
  }

  std::vector<GtkWindow*> windows_;
  std::function<void()> bringToFront_;
  int registrations_ = 0;
  int unregistrations_ = 0;
};

TEST_F(HomeWindowRegistrationTest, TheViewRegistersTheWindowItEntersAndWithdrawsItWhenItLeaves) {
  GtkWindow* home = window();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_window_set_child(home, box);
  GtkWidget* view = registrationView();
  EXPECT_EQ(MacOSHomeWindowActivator::registeredHomeWindow(), nullptr);
  gtk_box_append(GTK_BOX(box), view);
  EXPECT_EQ(registrations_, 1);
  EXPECT_EQ(MacOSHomeWindowActivator::registeredHomeWindow(), home);
  ASSERT_TRUE(bringToFront_);

  gtk_box_remove(GTK_BOX(box), view);
  EXPECT_EQ(unregistrations_, 1);
  EXPECT_EQ(MacOSHomeWindowActivator::registeredHomeWindow(), nullptr);
}

TEST_F(HomeWindowRegistrationTest, ClosingTheHomeWindowUnregistersAndABringToFrontThatOutlivesItDoesNothing) {
  GtkWindow* home = window();
  gtk_window_set_child(home, registrationView());
  ASSERT_TRUE(bringToFront_);
  auto kept = bringToFront_;
  windows_.clear();
  gtk_window_destroy(home);
  settle();
  EXPECT_EQ(unregistrations_, 1);
  EXPECT_EQ(MacOSHomeWindowActivator::registeredHomeWindow(), nullptr);
  kept();  // the window is gone: nothing to bring forward, nothing kept alive
  EXPECT_EQ(MacOSHomeWindowActivator::pendingActivationWindow(), nullptr);

  // A new home window registers again with a new action.
  GtkWindow* reopened = window();
  gtk_window_set_child(reopened, registrationView());
  EXPECT_EQ(registrations_, 2);
  EXPECT_EQ(MacOSHomeWindowActivator::registeredHomeWindow(), reopened);
}

TEST_F(HomeWindowRegistrationTest, TheOpeningActionOpensTheSceneAndOnceRegisteredBringsTheWindowForward) {
  std::vector<std::string> opened;
  std::function<void()> stored;
  GtkWindow* home = nullptr;
  HomeWindowOpening::registerOpening(
      [&](std::string_view scene) {
        opened.emplace_back(scene);
        if (!home) {
          home = window();
          gtk_window_set_child(home, registrationView());
        }
      },
      [&](std::function<void()> action) { stored = std::move(action); });
  ASSERT_TRUE(stored);

  // Before any home view is in a window the action opens the scene; the window it made registered
  // itself there, so the same call brings it forward.
  stored();
  EXPECT_EQ(opened, std::vector<std::string>{"home"});
  EXPECT_EQ(MacOSHomeWindowActivator::pendingActivationWindow(), home);
  settle();
  EXPECT_TRUE(gtk_widget_get_mapped(GTK_WIDGET(home)));

  // Minimised, it comes back on the next opening.
  gtk_window_minimize(home);
  settle();
  stored();
  settle();
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_TRUE(gtk_widget_get_mapped(GTK_WIDGET(home)));

  // A later registration replaces the action.
  bool replacedRan = false;
  HomeWindowOpening::registerOpening([&](std::string_view) { replacedRan = true; },
                                     [&](std::function<void()> action) { stored = std::move(action); });
  stored();
  EXPECT_TRUE(replacedRan);
  EXPECT_EQ(opened.size(), 2u);
}

}  // namespace
}  // namespace wayfern
