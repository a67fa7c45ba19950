// Menu protection on Debian applications' own menus: a menu a program opens is counted once, its closing
// once, and its protection says it is unavailable. Why no grab can stand in for the missing tap: while
// the menu is open its toolkit holds the pointer grab, so no other client can take a click first, and a
// stray click on another application's window goes to the menu's toolkit, which closes the menu.
#include <xcb/xcb.h>

#include "app/computer_use/real_applications/testing/real_application_fixture.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/desktop/record_value.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
struct MenuOfAnApplication {
  std::string name;
  std::string path;
  // What an inspection's description of the menu's opener holds.
  std::string opener;
  // GTK 4.8 does not announce a popover menu's closing.
  bool announcesClosing = true;
  friend void PrintTo(const MenuOfAnApplication& menu, std::ostream* out) { *out << menu.path; }
};

class MenuProtectionOnTheDesktopTest : public RealApplicationOnTheDesktopTest,
                                       public ::testing::WithParamInterface<MenuOfAnApplication> {
 protected:
  RealApplicationWindow launchAndActivate() {
    const auto application = launch(GetParam().path);
    if (HasFatalFailure()) return application;
    activate(application.windowID);
    return application;
  }

  // The program lines that open the menu, as a click of its opener in the foreground.
  std::string openingTheMenu() const {
    return "const observed = await w.inspect({ emit: false });\n"
           "const opener = observed.nodes.find((node) => String(node.description).includes(" +
           foundation::writeJson(foundation::Json(GetParam().opener)).value_or("''") +
           "));\n"
           "await w.click(opener, { delivery: 'foreground' });\n";
  }

  // The status of a pointer grab another client asks for now; given back at once when it is granted.
  std::uint8_t pointerGrabStatus() {
    auto* connection = xcb_connect(session_->displayName().c_str(), nullptr);
    const auto root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    auto* reply = xcb_grab_pointer_reply(connection,
                                         xcb_grab_pointer(connection, 0, root, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                                                          XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                                         nullptr);
    const std::uint8_t status = reply != nullptr ? reply->status : 0xFF;
    std::free(reply);
    xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
    xcb_disconnect(connection);
    return status;
  }

  void xdotool(std::vector<std::string> arguments) {
    auto run = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/xdotool"), std::move(arguments),
                                             session_->clientEnvironment());
    ASSERT_TRUE(run);
    ASSERT_TRUE(run->waitForExit(kWaitLimit).value_or(std::nullopt));
  }
};

TEST_P(MenuProtectionOnTheDesktopTest, AnOpenedMenuIsCountedOnceAndItsProtectionIsUnavailable) {
  const auto application = launchAndActivate();
  ASSERT_FALSE(HasFatalFailure());
  const auto menus = "JSON.stringify(JSON.stringify([read.menuProtection, read.menuProtectionWarning]))";
  const auto read = programOn(
      application,
      openingTheMenu() +
          "let read = {};\n"
          "for (let attempt = 0; attempt < 20 && !read.menuProtectionWarning; ++attempt) read = await w.inspect({ emit: false });\n"
          "emit('opened ' + " + menus + ");\n"
          "await w.pressKey('Escape', { delivery: 'foreground' });\n" +
          (GetParam().announcesClosing ? "for (let attempt = 0; attempt < 20 && !read.menuProtection.closedCount; ++attempt) "
                                         "read = await w.inspect({ emit: false });\n"
                                       : "read = await w.inspect({ emit: false });\n") +
          "emit('closed ' + " + menus + ");\n");
  const std::string warning = R"(,\"menuProtectionUnavailable: symbolUnavailable\"])";
  EXPECT_EQ(emittedText(read, "opened"),
            R"("[{\"activeTapCount\":0,\"closedCount\":0,\"openedCount\":1,\"suppressedCount\":0})" + warning + "\"")
      << joined(read);
  EXPECT_EQ(emittedText(read, "closed"), R"("[{\"activeTapCount\":0,\"closedCount\":)" +
                                             std::string(GetParam().announcesClosing ? "1" : "0") +
                                             R"(,\"openedCount\":1,\"suppressedCount\":0})" + warning + "\"")
      << joined(read);
}

TEST_P(MenuProtectionOnTheDesktopTest, WhileTheMenuIsOpenItsToolkitTakesEveryClick) {
  const auto other = launch("/usr/bin/zenity", {"--info", "--text=Another application's window"});
  ASSERT_FALSE(HasFatalFailure());
  const auto application = launchAndActivate();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(pointerGrabStatus(), XCB_GRAB_STATUS_SUCCESS) << "the pointer is grabbed before any menu opened";
  const auto opened = programOn(application, openingTheMenu() + "emit('opened true');\n");
  ASSERT_EQ(emittedText(opened, "opened"), "true") << joined(opened);
  ASSERT_TRUE(posted_.runUntil([&] { return pointerGrabStatus() == XCB_GRAB_STATUS_ALREADY_GRABBED; }, kWaitLimit))
      << "the open menu's toolkit holds no pointer grab";

  // A stray click on the other application's window.
  const auto records = desktop_->copyWindowRecords(other.windowID);
  const auto* bounds = records && records->size() == 1 ? records->front().find(platform::window_record_key::bounds) : nullptr;
  const auto frame = bounds != nullptr ? platform::rectFromBoundsRecord(*bounds) : std::nullopt;
  ASSERT_TRUE(frame);
  xdotool({"mousemove", std::to_string(static_cast<int>(frame->x + frame->width / 2)),
           std::to_string(static_cast<int>(frame->y + frame->height / 2)), "click", "1"});
  ASSERT_FALSE(HasFatalFailure());
  // The toolkit took it and closed its menu; the other window never got it, so it was not activated.
  EXPECT_TRUE(posted_.runUntil([&] { return pointerGrabStatus() == XCB_GRAB_STATUS_SUCCESS; }, kWaitLimit))
      << "the menu kept the pointer after the stray click";
  EXPECT_EQ(desktop_->activeWindow(), application.windowID);
}

INSTANTIATE_TEST_SUITE_P(Applications, MenuProtectionOnTheDesktopTest,
                         ::testing::Values(MenuOfAnApplication{"mousepad", "/usr/bin/mousepad", "File menu"},
                                           MenuOfAnApplication{"gnomeTextEditor", "/usr/bin/gnome-text-editor", "\u201CMenu\u201D", false}),
                         [](const auto& parameter) { return parameter.param.name; });

}  // namespace
}  // namespace wayfern
