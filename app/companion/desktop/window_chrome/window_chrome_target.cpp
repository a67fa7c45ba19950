#include "app/companion/desktop/window_chrome/window_chrome_target.hpp"

namespace wayfern {

void applyToolbarlessFullSizeChrome(WindowChromeTarget& window) {
  if (!window.hasFullSizeContent()) window.setFullSizeContent();
  if (!window.isTitleHidden()) window.hideTitle();
  if (!window.isTitlebarTransparent()) window.makeTitlebarTransparent();
  if (window.hasTitlebarSeparator()) window.removeTitlebarSeparator();
  if (window.hasToolbar()) window.removeToolbar();
  for (const auto button : {WindowChromeButton::close, WindowChromeButton::minimize, WindowChromeButton::maximize}) {
    if (window.hasButton(button)) window.showButton(button);
  }
}

}  // namespace wayfern
