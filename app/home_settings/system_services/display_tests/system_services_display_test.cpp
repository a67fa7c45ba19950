// The clipboard writer and the appearance adapter in a real GTK under a virtual display, on a private
// session bus.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "app/home_settings/system_services/display_tests/desktop_portal_settings.hpp"
#include "app/home_settings/system_services/macos_settings_clipboard_writer.hpp"
#include "app/home_settings/system_services/macos_wayfern_appearance_adapter.hpp"
#include "app/home_settings/system_services/settings_clipboard_writer_adapter.hpp"
#include "platform/main_loop/testing/main_loop_wait.hpp"

namespace wayfern {
namespace {

using platform::testing::runMainLoopUntil;

bool prefersDark() {
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  return dark;
}

// Read back through GTK, as a reader of the clipboard would.
std::optional<std::string> clipboardText() {
  struct Read {
    bool ended = false;
    std::optional<std::string> text;
  } read;
  gdk_clipboard_read_text_async(
      gdk_display_get_clipboard(gdk_display_get_default()), nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* reading = static_cast<Read*>(data);
        gchar* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, nullptr);
        if (text) reading->text = text;
        g_free(text);
        reading->ended = true;
      },
      &read);
  EXPECT_TRUE(runMainLoopUntil([&] { return read.ended; }));
  return read.text;
}

class SystemServicesDisplayTest : public ::testing::Test {
 protected:
  SystemServicesDisplayTest() { gtk_init(); }
  // The adapter's changes are made on the main context, also when applied from another thread.
  void applyFromAnotherThread(MacOSWayfernAppearanceAdapter& adapter, WayfernTheme theme) {
    std::thread([&] { adapter.applyTheme(theme); }).join();
  }
};

TEST_F(SystemServicesDisplayTest, TheClipboardHoldsTheLastTextWritten) {
  MacOSSettingsClipboardWriter writer;
  ASSERT_TRUE(writer.writeText("account id 1234 \xE2\x80\x94 caf\xC3\xA9"));
  EXPECT_EQ(clipboardText(), "account id 1234 \xE2\x80\x94 caf\xC3\xA9");
  ASSERT_TRUE(writer.writeText(""));
  EXPECT_EQ(clipboardText(), "") << "an empty text replaces what was there";
  SettingsClipboardWriterAdapter port;
  ASSERT_TRUE(port.writeText("through the views' port"));
  EXPECT_EQ(clipboardText(), "through the views' port");
}

// In order: the adapter without a portal first, then with one.
TEST_F(SystemServicesDisplayTest, DarkAndLightSetGtksPreferenceAndWithoutAPortalTheDesktopSettingIsFollowed) {
  MacOSWayfernAppearanceAdapter adapter;
  applyFromAnotherThread(adapter, WayfernTheme::dark);
  EXPECT_FALSE(prefersDark()) << "nothing changes off the main context";
  ASSERT_TRUE(runMainLoopUntil([] { return prefersDark(); }));
  applyFromAnotherThread(adapter, WayfernTheme::light);
  ASSERT_TRUE(runMainLoopUntil([] { return !prefersDark(); }));
  adapter.applyTheme(WayfernTheme::dark);
  ASSERT_TRUE(runMainLoopUntil([] { return prefersDark(); }));
  adapter.applyTheme(WayfernTheme::followSystem);
  ASSERT_TRUE(runMainLoopUntil([] { return !prefersDark(); })) << "GTK's default until a portal answers";
  // No portal answers: the desktop's own setting decides (the tests' settings live in memory).
  runMainLoopUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_FALSE(prefersDark()) << "the desktop setting prefers nothing";
  GSettings* desktop = g_settings_new("org.gnome.desktop.interface");
  g_settings_set_string(desktop, "color-scheme", "prefer-dark");
  ASSERT_TRUE(runMainLoopUntil([] { return prefersDark(); })) << "a switch of the desktop setting";
  g_settings_set_string(desktop, "color-scheme", "default");
  ASSERT_TRUE(runMainLoopUntil([] { return !prefersDark(); }));
  g_object_unref(desktop);
}

TEST_F(SystemServicesDisplayTest, FollowingTheSystemTracksTheDesktopsColourScheme) {
  testing::DesktopPortalSettings portal(1);  // prefers dark
  MacOSWayfernAppearanceAdapter adapter;
  adapter.applyTheme(WayfernTheme::light);
  adapter.applyTheme(WayfernTheme::followSystem);
  ASSERT_TRUE(runMainLoopUntil([] { return prefersDark(); })) << "the portal's dark scheme";
  portal.change(2);
  ASSERT_TRUE(runMainLoopUntil([] { return !prefersDark(); })) << "a system-wide switch to light";
  adapter.applyTheme(WayfernTheme::dark);
  ASSERT_TRUE(runMainLoopUntil([] { return prefersDark(); }));
  portal.change(1);
  portal.change(2);
  runMainLoopUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_TRUE(prefersDark()) << "a chosen theme ignores the system's switches";
  adapter.applyTheme(WayfernTheme::followSystem);
  ASSERT_TRUE(runMainLoopUntil([] { return !prefersDark(); })) << "back to following: the scheme last reported, light";
  portal.change(1);
  ASSERT_TRUE(runMainLoopUntil([] { return prefersDark(); }));
}

}  // namespace
}  // namespace wayfern
