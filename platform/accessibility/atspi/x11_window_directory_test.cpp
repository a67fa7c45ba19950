// On a display of the test's own (Xvfb + openbox) against Debian editors, one drawing openbox's frame
// (mousepad, GTK 3) and one drawing its own (gnome-text-editor, GTK 4): a maximised window resized through
// the directory leaves its maximised state in the dimensions the size changes, and the request for its
// maximised size gives the state back, round after round.
#include "platform/accessibility/atspi/x11_window_directory.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "foundation/testing/eventually.hpp"
#include "platform/accessibility/atspi/testing/real_application.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/program_on_desktop.hpp"

namespace platform {
namespace {

using namespace std::chrono_literals;

struct Editor {
  std::string name;
  std::string path;
  std::vector<std::string> arguments;
  friend void PrintTo(const Editor& editor, std::ostream* out) { *out << editor.name; }
};

struct Resize {
  std::string name;
  double narrower = 0;
  double lower = 0;
  friend void PrintTo(const Resize& resize, std::ostream* out) { *out << resize.name; }
};

std::string described(const DesktopRect& rect) {
  return "(" + std::to_string(rect.x) + ", " + std::to_string(rect.y) + ", " + std::to_string(rect.width) + " x " +
         std::to_string(rect.height) + ")";
}

bool nearFrame(const DesktopRect& a, const DesktopRect& b) {
  constexpr double kTolerance = 1;
  return std::abs(a.x - b.x) <= kTolerance && std::abs(a.y - b.y) <= kTolerance &&
         std::abs(a.width - b.width) <= kTolerance && std::abs(a.height - b.height) <= kTolerance;
}

bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

class X11WindowDirectoryMaximizedTest : public ::testing::TestWithParam<std::tuple<Editor, Resize>> {
 protected:
  void SetUp() override {
    auto session = testing::DesktopSession::start();
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    auto directory = X11WindowDirectory::open(session_->displayName(), 2s);
    ASSERT_TRUE(directory) << directory.error();
    directory_ = std::move(*directory);
  }
  void TearDown() override {
    application_.reset();
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  // The editor's window as the directory reads it, once it shows.
  std::optional<X11ClientWindow> startEditor(const Editor& editor) {
    auto started = testing::RealApplication::start(*session_, editor.path, editor.arguments);
    if (!started) {
      ADD_FAILURE() << started.error();
      return std::nullopt;
    }
    application_ = std::move(*started);
    std::optional<X11ClientWindow> shown;
    pollUntil(
        [&] {
          const auto windows = directory_->windowsOf(application_->processID());
          for (const auto& window : windows.value_or(std::vector<X11ClientWindow>{})) {
            if (!window.hidden && !window.popup) shown = window;
          }
          return shown.has_value();
        },
        60s);
    EXPECT_TRUE(shown) << editor.name << " showed no window";
    return shown;
  }

  std::optional<X11ClientWindow> read(std::uint32_t window) const {
    const auto read = directory_->window(window);
    return read && *read ? **read : std::optional<X11ClientWindow>{};
  }
  // The window once it has read the same for a few polls and `settled` holds of it.
  std::optional<X11ClientWindow> settled(std::uint32_t window,
                                         const std::function<bool(const X11ClientWindow&)>& holds) const {
    std::optional<X11ClientWindow> last;
    int steady = 0;
    pollUntil(
        [&] {
          const auto now = read(window);
          steady = now && now == last && holds(*now) ? steady + 1 : 0;
          last = now;
          return steady >= 5;
        },
        foundation::testing::kWaitLimit);
    return last;
  }

  bool maximize(std::uint32_t window) const {
    return testing::runProgramOnDesktop(
        *session_, "/usr/bin/wmctrl", {"-i", "-r", std::to_string(window), "-b", "add,maximized_vert,maximized_horz"},
        [](const std::function<bool()>& done, std::chrono::milliseconds timeout) { return pollUntil(done, timeout); });
  }

  std::unique_ptr<testing::DesktopSession> session_;
  std::unique_ptr<X11WindowDirectory> directory_;
  std::unique_ptr<testing::RealApplication> application_;
};

TEST_P(X11WindowDirectoryMaximizedTest, AResizeLeavesTheMaximisedStateAndTheMaximisedSizeGivesItBack) {
  const auto& [editor, resize] = GetParam();
  const auto started = startEditor(editor);
  ASSERT_TRUE(started);
  const std::uint32_t id = started->window;
  ASSERT_TRUE(maximize(id));
  const auto maximized = settled(
      id, [](const X11ClientWindow& window) { return window.maximizedHorizontally && window.maximizedVertically; });
  ASSERT_TRUE(maximized && maximized->maximizedHorizontally && maximized->maximizedVertically)
      << editor.name << " was not maximised";
  const DesktopRect full = maximized->outerFrame;
  const DesktopRect shrunk{full.x, full.y, full.width - resize.narrower, full.height - resize.lower};

  // Twice: the companion makes its room again each time it opens.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(directory_->requestOuterSize(id, shrunk.width, shrunk.height));
    const auto resized =
        settled(id, [&](const X11ClientWindow& window) { return nearFrame(window.outerFrame, shrunk); });
    ASSERT_TRUE(resized);
    EXPECT_TRUE(nearFrame(resized->outerFrame, shrunk))
        << "the maximised window is at " << described(resized->outerFrame) << ", not " << described(shrunk);
    EXPECT_FALSE(resized->maximizedHorizontally);
    // Kept where the size did not change it: openbox holds it to the work area's height still.
    EXPECT_EQ(resized->maximizedVertically, resize.lower == 0);

    ASSERT_TRUE(directory_->requestOuterSize(id, full.width, full.height));
    const auto restored = settled(id, [&](const X11ClientWindow& window) {
      return window.maximizedHorizontally && window.maximizedVertically && nearFrame(window.outerFrame, full);
    });
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->maximizedHorizontally && restored->maximizedVertically)
        << "the window was given back its size but not its maximised state";
    EXPECT_TRUE(nearFrame(restored->outerFrame, full))
        << "restored at " << described(restored->outerFrame) << ", not " << described(full);
  }
}

INSTANTIATE_TEST_SUITE_P(
    DebianEditors, X11WindowDirectoryMaximizedTest,
    ::testing::Combine(::testing::Values(Editor{"mousepad", "/usr/bin/mousepad", {"--disable-server"}},
                                         Editor{"gnomeTextEditor", "/usr/bin/gnome-text-editor", {"--standalone"}}),
                       ::testing::Values(Resize{"narrower", 400, 0}, Resize{"narrowerAndLower", 400, 200})),
    [](const auto& test) { return std::get<0>(test.param).name + "_" + std::get<1>(test.param).name; });

}  // namespace
}  // namespace platform
