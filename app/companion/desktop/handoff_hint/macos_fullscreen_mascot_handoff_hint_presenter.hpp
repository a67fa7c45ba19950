#pragma once
// MacOSFullscreenMascotHandoffHintPresenter: shows a launch hint in one of our own panels at the
// screen-saver level (above full-screen windows), on every desktop, outside the window cycle, never
// focused, that passes the first click to its view. A shown panel fades in over 0.16 s (ease out); a
// dismissal fades it out over 0.16 s (ease in) and closes it once the fade ended, or closes it at once.
// The fades run on the panel's frame clock; without a compositing manager the panel shows whole from the
// first frame that is not fully transparent. Main thread; the GTK default display is an X11 one.
#include <chrono>
#include <functional>
#include <list>
#include <memory>

#include "app/companion/desktop/handoff_hint/hint_panel_presenting.hpp"

namespace wayfern {

class OwnedPanel;

class MacOSFullscreenMascotHandoffHintPresenter final : public HintPanelPresenting {
 public:
  static constexpr std::chrono::milliseconds kFadeDuration{160};

  // `topLeftReferenceMaxY`: the primary display's maximum y, read at each placement.
  explicit MacOSFullscreenMascotHandoffHintPresenter(std::function<double()> topLeftReferenceMaxY);
  ~MacOSFullscreenMascotHandoffHintPresenter() override;
  MacOSFullscreenMascotHandoffHintPresenter(const MacOSFullscreenMascotHandoffHintPresenter&) = delete;
  MacOSFullscreenMascotHandoffHintPresenter& operator=(const MacOSFullscreenMascotHandoffHintPresenter&) = delete;

  std::expected<void, Failure> show(GtkWidget* view, const AppKitGlobalRect& frame) override;
  void dismiss(bool animated) override;
  bool hasPanel() const override;
  bool isPanelVisible() const override;
  void setFrame(const AppKitGlobalRect& frame) override;
  void replaceRootView(GtkWidget* view) override;

  // The shown panel, for what reads it back from the X server; nullptr without one.
  OwnedPanel* panel() const;
  // The panel's alpha as last set (1 once faded in); 0 without a panel.
  double panelAlpha() const;
  // Panels still fading out.
  std::size_t fadingOutCount() const { return fadingOut_.size(); }

 private:
  struct HintPanel;
  void finishFadeOut(HintPanel* panel);

  std::function<double()> topLeftReferenceMaxY_;
  std::unique_ptr<HintPanel> panel_;
  std::list<std::unique_ptr<HintPanel>> fadingOut_;
};

}  // namespace wayfern
