#include "app/companion/desktop/window_chrome/window_chrome_target.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace wayfern {
namespace {

// A window as the six settings, counting every write.
class RecordedWindow final : public WindowChromeTarget {
 public:
  bool fullSize = false, titleHidden = false, transparent = false, separator = true, toolbar = false;
  std::set<WindowChromeButton> buttons{WindowChromeButton::close, WindowChromeButton::minimize,
                                       WindowChromeButton::maximize};
  std::map<std::string, int> writes;

  bool hasFullSizeContent() const override { return fullSize; }
  void setFullSizeContent() override { fullSize = true, ++writes["fullSize"]; }
  bool isTitleHidden() const override { return titleHidden; }
  void hideTitle() override { titleHidden = true, ++writes["title"]; }
  bool isTitlebarTransparent() const override { return transparent; }
  void makeTitlebarTransparent() override { transparent = true, ++writes["transparent"]; }
  bool hasTitlebarSeparator() const override { return separator; }
  void removeTitlebarSeparator() override { separator = false, ++writes["separator"]; }
  bool hasToolbar() const override { return toolbar; }
  void removeToolbar() override { toolbar = false, ++writes["toolbar"]; }
  bool hasButton(WindowChromeButton button) const override { return buttons.contains(button); }
  void showButton(WindowChromeButton button) override { ++writes[button == WindowChromeButton::close      ? "close"
                                                                  : button == WindowChromeButton::minimize ? "minimize"
                                                                                                           : "maximize"]; }
};

TEST(ToolbarlessFullSizeChrome, WritesOnlyTheSettingsThatDifferAndTheButtonsTheWindowHasEveryTime) {
  struct ChromeCase {
    const char* name;
    RecordedWindow window;
    std::map<std::string, int> writes;
  };
  RecordedWindow plain;
  RecordedWindow configured;
  configured.fullSize = configured.titleHidden = configured.transparent = true;
  configured.separator = false;
  RecordedWindow toolbarLater = configured;
  toolbarLater.toolbar = true;
  RecordedWindow fixedSize = configured;
  fixedSize.buttons.erase(WindowChromeButton::maximize);
  RecordedWindow halfDone;
  halfDone.fullSize = true;
  halfDone.transparent = true;
  ChromeCase cases[] = {
      {"plain window", plain,
       {{"fullSize", 1}, {"title", 1}, {"transparent", 1}, {"separator", 1}, {"close", 1}, {"minimize", 1}, {"maximize", 1}}},
      {"already in the chrome", configured, {{"close", 1}, {"minimize", 1}, {"maximize", 1}}},
      {"toolbar attached later", toolbarLater, {{"toolbar", 1}, {"close", 1}, {"minimize", 1}, {"maximize", 1}}},
      {"cannot be resized", fixedSize, {{"close", 1}, {"minimize", 1}}},
      {"part way there", halfDone, {{"title", 1}, {"separator", 1}, {"close", 1}, {"minimize", 1}, {"maximize", 1}}},
  };
  for (auto& c : cases) {
    applyToolbarlessFullSizeChrome(c.window);
    EXPECT_EQ(c.window.writes, c.writes) << c.name;
    EXPECT_TRUE(c.window.fullSize && c.window.titleHidden && c.window.transparent && !c.window.separator &&
                !c.window.toolbar)
        << c.name;
  }
}

}  // namespace
}  // namespace wayfern
