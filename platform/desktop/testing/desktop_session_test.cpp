#include "platform/desktop/testing/desktop_session.hpp"

#include <gtest/gtest.h>

#include "foundation/testing/pipe_reader.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"

namespace platform::testing {
namespace {

TEST(DesktopSession, ItsSessionBusCarriesTheAccessibilityBus) {
  auto session = DesktopSession::start();
  ASSERT_TRUE(session) << session.error();
  EXPECT_NE((*session)->displayName(), "");
  auto ask = ChildProcess::spawn(ExecutableFile("/usr/bin/dbus-send"),
                                 {"--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                                  "org.a11y.Bus.GetAddress"},
                                 (*session)->clientEnvironment());
  ASSERT_TRUE(ask);
  const auto reply = foundation::testing::PipeReader(ask->standardOutput()).readToEnd();
  ASSERT_TRUE(reply);
  EXPECT_NE(reply->find("string \"unix:"), std::string::npos) << *reply << (*session)->logs();
}

TEST(DesktopSession, TheTargetAnswersEveryCommandAndRefusesWhatItCannotDo) {
  auto session = DesktopSession::start({.accessibilityBus = false});
  ASSERT_TRUE(session) << session.error();
  auto target = DesktopTargetProgram::start(**session);
  ASSERT_TRUE(target) << target.error();
  const auto window = (*target)->openWindow("main", "Main window");
  ASSERT_TRUE(window) << window.error();
  EXPECT_TRUE((*target)->expectOk("title main Another title"));
  const auto dialog = (*target)->command("dialog main confirm");
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->rfind("ok opened confirm ", 0), 0u) << *dialog;
  EXPECT_EQ((*target)->command("move nowhere 1 2"), "error no window for: move nowhere 1 2");
  EXPECT_EQ((*target)->command("move main one two"), "error unknown command: move main one two");
  EXPECT_EQ((*target)->command("open-many none 0"), "error unknown command: open-many none 0");
  EXPECT_TRUE((*target)->expectOk("quit"));
}

}  // namespace
}  // namespace platform::testing
