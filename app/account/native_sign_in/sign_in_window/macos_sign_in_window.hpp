#pragma once
// MacOSSignInWindow: the window a sign-in was asked from, remembered without keeping it alive, so that
// it can be brought back to the front when the sign-in in the browser ends. The memory empties itself
// when the window closes or goes away. GTK main context only.
#include <functional>

typedef struct _GtkWindow GtkWindow;

namespace wayfern {

class MacOSSignInWindow {
 public:
  explicit MacOSSignInWindow(GtkWindow* window);
  ~MacOSSignInWindow();
  MacOSSignInWindow(const MacOSSignInWindow&) = delete;
  MacOSSignInWindow& operator=(const MacOSSignInWindow&) = delete;

  // The remembered window; null once it closed or was destroyed.
  GtkWindow* window() const { return window_; }

  // Brings the window back: de-minimised, focused and in front. Nothing once the window is gone. A
  // companion panel that is hidden or minimised is left alone, and the fallback presenter acts instead.
  void reactivateRequestingWindow() const;

  // What to do instead when the window is a companion panel that is hidden or minimised (the home
  // window's opening registers one; a later registration replaces it). Empty clears it.
  static void setFallbackPresenter(std::function<void()> presenter);

 private:
  void forgetWindow();

  GtkWindow* window_;
  unsigned long closeHandler_ = 0;
  unsigned long destroyHandler_ = 0;
};

}  // namespace wayfern
