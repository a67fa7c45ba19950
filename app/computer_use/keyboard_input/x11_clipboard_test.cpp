// The clipboard transaction on a display of the test's own, with the desktop target program as the
// application that pastes and as the person who copies.
#include "app/computer_use/keyboard_input/x11_clipboard.hpp"

#include <gtest/gtest.h>

#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"

namespace wayfern {
namespace {

using ClipboardReason = ComputerKeyboardRoutingFailure::Case;

class X11ClipboardOnTheDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = platform::testing::DesktopSession::start({.windowManager = false, .accessibilityBus = false});
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    auto target = platform::testing::DesktopTargetProgram::start(*session_);
    ASSERT_TRUE(target) << target.error();
    target_ = std::move(*target);
    const auto window = target_->openWindow("main", "Target main", true);
    ASSERT_TRUE(window) << window.error();
    targetWindow_ = *window;
    auto clipboard = MacOSComputerX11Clipboard::open(session_->displayName());
    ASSERT_TRUE(clipboard) << clipboard.error();
    clipboard_ = std::move(*clipboard);
  }

  std::string clipboardText() { return target_->command("clipboard-text").value_or("no answer"); }

  std::unique_ptr<platform::testing::DesktopSession> session_;
  std::unique_ptr<platform::testing::DesktopTargetProgram> target_;
  std::unique_ptr<MacOSComputerX11Clipboard> clipboard_;
  std::uint32_t targetWindow_ = 0;
  MacOSComputerSteadyPause pause_;
};

TEST_F(X11ClipboardOnTheDesktopTest, TheTargetsReadIsSeenAndAnEmptyClipboardStaysEmpty) {
  const auto transaction = clipboard_->begin("pasted text", ComputerPasteFormat::md, targetWindow_, {}, {});
  ASSERT_TRUE(transaction) << transaction.error().errorCode();
  EXPECT_TRUE(transaction->items.empty());
  EXPECT_EQ(clipboardText(), "ok clipboard pasted text");
  EXPECT_EQ(clipboard_->waitForRead(*transaction, {}, pause_, {}), true);
  ASSERT_TRUE(clipboard_->restore(*transaction));
  EXPECT_EQ(clipboardText(), "ok clipboard-empty");
}

TEST_F(X11ClipboardOnTheDesktopTest, OneTransactionAtATimeAndThePersonsCopyComesBack) {
  ASSERT_TRUE(target_->expectOk("clipboard-set copied by the person"));
  const auto transaction = clipboard_->begin("pasted", ComputerPasteFormat::text, targetWindow_, {}, {});
  ASSERT_TRUE(transaction) << transaction.error().errorCode();
  const auto saved = std::ranges::find(transaction->items, "UTF8_STRING", &MacOSComputerPasteboardEntry::type);
  ASSERT_NE(saved, transaction->items.end());
  EXPECT_EQ(saved->data, "copied by the person");

  EXPECT_EQ(clipboard_->begin("again", ComputerPasteFormat::text, targetWindow_, {}, {}).error().kind, ClipboardReason::pasteboardBusy);
  auto stranger = *transaction;
  stranger.id += 1;
  EXPECT_EQ(clipboard_->restore(stranger).error().kind, ClipboardReason::pasteboardBusy);
  EXPECT_EQ(clipboardText(), "ok clipboard pasted");
  ASSERT_TRUE(clipboard_->restore(*transaction));
  EXPECT_EQ(clipboardText(), "ok clipboard copied by the person");
  // Restored content is served by this connection now; the next paste snapshots it all the same.
  const auto next = clipboard_->begin("second", ComputerPasteFormat::html, targetWindow_, {}, {});
  ASSERT_TRUE(next);
  EXPECT_EQ(next->items, transaction->items);
  ASSERT_TRUE(clipboard_->restore(*next));
  EXPECT_EQ(clipboardText(), "ok clipboard copied by the person");
}

TEST_F(X11ClipboardOnTheDesktopTest, AReadByAnotherClientIsNotTheTargets) {
  // The target window names another client: the desktop target reading is a clipboard manager here.
  const auto transaction = clipboard_->begin("pasted", ComputerPasteFormat::text, 1, {}, {});
  ASSERT_TRUE(transaction);
  EXPECT_EQ(clipboardText(), "ok clipboard pasted");
  EXPECT_EQ(clipboard_->waitForRead(*transaction, {}, pause_, {}), false);
  EXPECT_TRUE(clipboard_->restore(*transaction));
}

TEST_F(X11ClipboardOnTheDesktopTest, ACopyDuringThePasteStays) {
  const auto transaction = clipboard_->begin("pasted", ComputerPasteFormat::text, targetWindow_, {}, {});
  ASSERT_TRUE(transaction);
  ASSERT_TRUE(target_->expectOk("clipboard-set copied meanwhile"));
  // The clear reaches this connection's thread a moment later.
  std::expected<bool, ComputerKeyboardRoutingFailure> waited = true;
  for (int attempt = 0; attempt < 200 && waited; ++attempt) {
    waited = clipboard_->waitForRead(*transaction, [] { return true; }, pause_, {});
    pause_.pause(std::chrono::milliseconds(10), {});
  }
  ASSERT_FALSE(waited);
  EXPECT_EQ(waited.error().kind, ClipboardReason::pasteboardChangedDuringInput);
  EXPECT_EQ(clipboard_->restore(*transaction).error().kind, ClipboardReason::pasteboardChangedDuringInput);
  EXPECT_EQ(clipboardText(), "ok clipboard copied meanwhile");
}

}  // namespace
}  // namespace wayfern
