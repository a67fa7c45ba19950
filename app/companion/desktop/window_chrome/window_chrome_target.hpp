#pragma once
// The toolbarless full-size chrome as settings of one window: content drawn edge to edge under a title
// bar that is transparent, shows no title, has no separator and no toolbar, and still has the standard
// close, minimise and maximise buttons. `applyToolbarlessFullSizeChrome` writes each of the first five
// settings only where the window differs, so applying it again after every change of the window costs
// nothing once it holds; the buttons are written every time. Main thread.
namespace wayfern {

enum class WindowChromeButton { close, minimize, maximize };

class WindowChromeTarget {
 public:
  virtual ~WindowChromeTarget() = default;

  virtual bool hasFullSizeContent() const = 0;
  virtual void setFullSizeContent() = 0;
  virtual bool isTitleHidden() const = 0;
  virtual void hideTitle() = 0;
  virtual bool isTitlebarTransparent() const = 0;
  virtual void makeTitlebarTransparent() = 0;
  virtual bool hasTitlebarSeparator() const = 0;
  virtual void removeTitlebarSeparator() = 0;
  virtual bool hasToolbar() const = 0;
  virtual void removeToolbar() = 0;
  // Whether the window has that button at all (a window that cannot be resized has no maximise).
  virtual bool hasButton(WindowChromeButton button) const = 0;
  virtual void showButton(WindowChromeButton button) = 0;
};

void applyToolbarlessFullSizeChrome(WindowChromeTarget& window);

}  // namespace wayfern
