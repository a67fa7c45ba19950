#include "app/home_settings/system_services/macos_settings_clipboard_writer.hpp"

#include <gtest/gtest.h>

#include "app/home_settings/system_services/settings_clipboard_writer_adapter.hpp"

namespace wayfern {
namespace {

// This program never opens a display, so there is no clipboard to hold the text.
TEST(MacOSSettingsClipboardWriterTest, WithoutADisplayTheWriteIsRejected) {
  EXPECT_EQ(MacOSSettingsClipboardWriter().writeText("id").error(), MacOSSettingsClipboardWriteFailure::writeRejected);
  SettingsClipboardWriterAdapter port;
  const auto refused = port.writeText("id");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().reason.starts_with("writeRejected")) << refused.error().reason;
}

}  // namespace
}  // namespace wayfern
