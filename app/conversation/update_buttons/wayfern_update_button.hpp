#pragma once
// The update button over the shared update model: shown while an update is available, installing, can
// only be installed elsewhere, or failed in a way worth retrying; absent otherwise. A press installs (or,
// when the application cannot update where it is installed, explains what to do). Hover shows its
// tooltip after 0.3 s, keyboard focus at once. The home window places it full size, the companion panel
// compact (icon only). Its widget owns it: `widget()` lives as long as its parent keeps it. Main thread.
#include <memory>
#include <optional>
#include <string>

#include "app/conversation/update_buttons/update_button_presentation.hpp"
#include "app/conversation/update_buttons/wayfern_update_button_surface.hpp"
#include "app/home_settings/update/wayfern_update_model.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkPopover GtkPopover;

namespace wayfern {

class CapsuleTooltipSurface;

class WayfernUpdateButton {
 public:
  struct Options {
    std::shared_ptr<WayfernUpdateModel> model;
    bool compact = false;
    WayfernLanguage language = WayfernLanguage::english;
    WayfernLanguagePreference languagePreference = WayfernLanguagePreference::followSystem;
  };

  // The button's widget; the view goes with it.
  static GtkWidget* make(Options options);
  // The view behind a widget `make` returned.
  static WayfernUpdateButton* of(GtkWidget* widget);

  ~WayfernUpdateButton();
  WayfernUpdateButton(const WayfernUpdateButton&) = delete;
  WayfernUpdateButton& operator=(const WayfernUpdateButton&) = delete;

  GtkWidget* widget() const { return button_; }
  const std::optional<UpdateButtonPresentation>& presentation() const { return shown_; }
  bool showsTooltip() const { return tooltip_ != nullptr; }
  GtkWidget* tooltipLabel() const;
  GtkWidget* instructionsAlert() const { return alert_; }
  const WayfernUpdateButtonSurface& surface() const { return *surface_; }

 private:
  explicit WayfernUpdateButton(Options options);

  void refresh();
  void pressed();
  void hoverOrFocusChanged();
  void showTooltip();
  void hideTooltip();
  void showInstructions();

  const Options options_;
  GtkWidget* button_ = nullptr;
  std::unique_ptr<WayfernUpdateButtonSurface> surface_;
  std::optional<UpdateButtonPresentation> shown_;
  bool hovering_ = false;
  bool focused_ = false;
  unsigned tooltipDelay_ = 0;
  GtkWidget* tooltipPopover_ = nullptr;
  std::unique_ptr<CapsuleTooltipSurface> tooltip_;
  GtkWidget* alert_ = nullptr;
  // The model tells its observers for as long as it lives; this view may go first.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The two placements.
struct WayfernHomeUpdateButton {
  static GtkWidget* make(std::shared_ptr<WayfernUpdateModel> model, WayfernLanguage language,
                         WayfernLanguagePreference preference);
};
struct WayfernCompanionUpdateButton {
  static GtkWidget* make(std::shared_ptr<WayfernUpdateModel> model, WayfernLanguage language,
                         WayfernLanguagePreference preference);
};

}  // namespace wayfern
