#pragma once
// The companion's history sheet: while the header model says it is shown, a dimming scrim over the
// whole panel and, rising from its bottom, a sheet with rounded top corners, the title, a close button
// and the history list. It never covers the panel's top clearance (the header bar). Keyboard focus
// lands on the close button and stays inside: Tab and Shift-Tab cycle through the sheet's controls in
// a fixed order; Escape, the close button and a click on the scrim close it, giving the focus back to
// the header's history button. `CompanionHistoryProtectedContent` makes the conversation behind it inert
// meanwhile. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/companion/header/companion_header_action_button.hpp"
#include "app/companion/header/companion_header_history_view.hpp"
#include "app/companion/header/companion_history_presentation.hpp"
#include "app/companion/panels/companion_panel/companion_hosting_widget.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class CompanionHistoryPresentationLayer final : public CompanionHeaderTooltipHost, CompanionHostingWidgetDelegate {
 public:
  struct Parts {
    CompanionHeaderHistoryView::Parts history;
    CompanionHistoryPresentationPolicy presentationPolicy;
  };

  explicit CompanionHistoryPresentationLayer(Parts parts);
  ~CompanionHistoryPresentationLayer() override;
  CompanionHistoryPresentationLayer(const CompanionHistoryPresentationLayer&) = delete;
  CompanionHistoryPresentationLayer& operator=(const CompanionHistoryPresentationLayer&) = delete;

  // The layer to stack over the whole panel. While the sheet is not shown it takes no input and draws
  // only the header's tooltip bubbles.
  GtkWidget* widget() const { return root_; }
  bool showsSheet() const;
  GtkWidget* sheet() const { return sheet_; }
  GtkWidget* scrim() const { return scrim_; }
  GtkWidget* closeButton() const { return close_; }
  CompanionHeaderHistoryView& history() { return history_; }

  // The control with the keyboard focus now; none when the focus is elsewhere.
  std::optional<CompanionHistoryFocusedControl> focusedControl() const;
  std::vector<CompanionHistoryFocusedControl> focusOrder() const;
  void moveFocus(bool backwards);
  // Logs the close, then dismisses the sheet asking for the focus back.
  void closeHistory();

  // CompanionHeaderTooltipHost.
  void presentTooltip(GtkWidget* anchor, GtkWidget* bubble, int offset) override;
  void withdrawTooltip(GtkWidget* bubble) override;

 private:
  void presentationChanged();
  void allocate(int width, int height) override;
  void snapshot(GtkWidget* widget, GtkSnapshot* snapshot) override;
  bool contains(double x, double y) override;
  void focus(const CompanionHistoryFocusedControl& control);

  Parts parts_;
  CompanionHeaderHistoryView history_;
  GtkWidget* root_ = nullptr;  // one reference owned
  GtkWidget* scrim_ = nullptr;
  GtkWidget* sheet_ = nullptr;
  GtkWidget* title_ = nullptr;
  GtkWidget* close_ = nullptr;
  struct Tooltip {
    GtkWidget* anchor;
    GtkWidget* bubble;
    int offset;
  };
  std::vector<Tooltip> tooltips_;
  unsigned initialFocus_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The companion's conversation content, inert while the history sheet is shown: no pointer input, every
// control disabled, hidden from accessibility clients. The returned box holds `content`.
GtkWidget* companionHistoryProtectedContent(CompanionHeaderModel& model, GtkWidget* content);

}  // namespace wayfern
