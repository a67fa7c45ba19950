#pragma once
// What the update button draws: a row of the icon (the design's symbol, drawn in the button's colour, or
// the spinner while loading) and, unless compact, the title; in the update blue of the scheme, on a
// rounded shade that deepens when the button is highlighted (hovered or focused) and when it is pressed,
// never while loading. The
// spinner turns once every 0.9 s, redrawn at most 30 times a second; it stands still at -90 degrees
// while the desktop turns animations off. Main thread only.
#include <string>

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class WayfernUpdateButtonSurface {
 public:
  static constexpr const char* kCssClass = "wayfern-update-button";
  static constexpr const char* kCompactCssClass = "compact";
  static constexpr const char* kHighlightedCssClass = "highlighted";
  static constexpr const char* kLoadingCssClass = "loading";
  static constexpr int kIconSize = 14;

  // Fills `button` (a GtkButton) with the row; the button keeps it.
  WayfernUpdateButtonSurface(GtkWidget* button, bool compact);
  ~WayfernUpdateButtonSurface();
  WayfernUpdateButtonSurface(const WayfernUpdateButtonSurface&) = delete;
  WayfernUpdateButtonSurface& operator=(const WayfernUpdateButtonSurface&) = delete;

  void show(const std::string& symbol, const std::string& title, bool loading, bool highlighted);

  GtkWidget* icon() const { return icon_; }
  GtkWidget* spinner() const { return spinner_; }
  GtkWidget* title() const { return title_; }  // none when compact
  // The spinner's angle in degrees at `secondsSinceReference` (seconds since the start of 2001, UTC).
  static double spinnerAngle(double secondsSinceReference, bool reduceMotion);

 private:
  GtkWidget* button_;
  std::string symbol_;  // what `icon_` draws; the button destroys `icon_` before this goes
  GtkWidget* icon_ = nullptr;
  GtkWidget* spinner_ = nullptr;
  GtkWidget* title_ = nullptr;
  unsigned tick_ = 0;
  long long lastDraw_ = 0;
};

}  // namespace wayfern
