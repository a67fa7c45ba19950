#include "app/conversation/update_buttons/wayfern_update_button.hpp"

#include <gtk/gtk.h>

#include "app/shared_ui/widgets/capsule_tooltip_surface.hpp"
#include "app/shared_ui/widgets/pointer_and_focus_watch.hpp"
#include "app/conversation/update_buttons/update_button_text.hpp"

namespace wayfern {
namespace {

constexpr const char* kViewKey = "wayfern-update-button";
constexpr unsigned kHoverTooltipDelayMilliseconds = 300;

}  // namespace

GtkWidget* WayfernUpdateButton::make(Options options) {
  auto* view = new WayfernUpdateButton(std::move(options));
  g_object_set_data_full(G_OBJECT(view->button_), kViewKey, view,
                         [](gpointer data) { delete static_cast<WayfernUpdateButton*>(data); });
  return view->button_;
}

WayfernUpdateButton* WayfernUpdateButton::of(GtkWidget* widget) {
  return static_cast<WayfernUpdateButton*>(g_object_get_data(G_OBJECT(widget), kViewKey));
}

WayfernUpdateButton::WayfernUpdateButton(Options options) : options_(std::move(options)) {
  button_ = gtk_button_new();
  gtk_widget_set_focusable(button_, TRUE);
  gtk_widget_set_focus_on_click(button_, FALSE);
  gtk_widget_set_valign(button_, GTK_ALIGN_CENTER);
  surface_ = std::make_unique<WayfernUpdateButtonSurface>(button_, options_.compact);
  // Children of a widget go before it does; the popover is one.
  g_signal_connect(button_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     static_cast<WayfernUpdateButton*>(data)->hideTooltip();
                   }),
                   this);
  g_signal_connect(button_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                     static_cast<WayfernUpdateButton*>(data)->pressed();
                   }),
                   this);

  watchPointerAndFocus(button_, [this](PointerAndFocus state) {
    hovering_ = state.hovering;
    focused_ = state.focused;
    hoverOrFocusChanged();
  });

  options_.model->addPhaseObserver([this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock()) refresh();
  });
  refresh();
}

WayfernUpdateButton::~WayfernUpdateButton() {
  *alive_ = false;
  if (tooltipDelay_) g_source_remove(tooltipDelay_);
  if (alert_) gtk_window_destroy(GTK_WINDOW(alert_));
}

GtkWidget* WayfernUpdateButton::tooltipLabel() const { return tooltip_ ? tooltip_->label() : nullptr; }

void WayfernUpdateButton::refresh() {
  shown_ = updateButtonPresentation(options_.model->phase(), options_.language);
  gtk_widget_set_visible(button_, shown_.has_value());
  if (!shown_) {
    hideTooltip();
    return;
  }
  gtk_widget_set_sensitive(button_, !shown_->loading);
  surface_->show(shown_->symbol, shown_->title, shown_->loading, hovering_ || focused_);
  gtk_widget_set_tooltip_text(button_, nullptr);
  gtk_accessible_update_property(GTK_ACCESSIBLE(button_), GTK_ACCESSIBLE_PROPERTY_LABEL, shown_->tooltip.c_str(), -1);
  if (tooltip_) gtk_label_set_text(GTK_LABEL(tooltip_->label()), shown_->tooltip.c_str());
}

void WayfernUpdateButton::pressed() {
  if (!shown_) return;
  switch (shown_->action) {
    case UpdateButtonPresentation::Action::install:
      options_.model->installAvailableUpdate();
      return;
    case UpdateButtonPresentation::Action::showInstructions:
      showInstructions();
      return;
    case UpdateButtonPresentation::Action::none:
      return;
  }
}

void WayfernUpdateButton::hoverOrFocusChanged() {
  if (shown_) surface_->show(shown_->symbol, shown_->title, shown_->loading, hovering_ || focused_);
  // Every change starts the wait afresh.
  if (tooltipDelay_) g_source_remove(tooltipDelay_);
  tooltipDelay_ = 0;
  hideTooltip();
  if (focused_) return showTooltip();
  if (!hovering_) return;
  tooltipDelay_ = g_timeout_add(kHoverTooltipDelayMilliseconds, +[](gpointer data) -> gboolean {
    auto* self = static_cast<WayfernUpdateButton*>(data);
    self->tooltipDelay_ = 0;
    self->showTooltip();
    return G_SOURCE_REMOVE;
  }, this);
}

void WayfernUpdateButton::showTooltip() {
  if (!shown_ || tooltip_) return;
  tooltip_ = std::make_unique<CapsuleTooltipSurface>(shown_->tooltip, false);
  // A popover draws over the neighbouring views, below the button's trailing corner.
  tooltipPopover_ = gtk_popover_new();
  gtk_popover_set_autohide(GTK_POPOVER(tooltipPopover_), FALSE);
  gtk_popover_set_has_arrow(GTK_POPOVER(tooltipPopover_), FALSE);
  gtk_widget_set_can_target(tooltipPopover_, FALSE);
  gtk_widget_set_can_focus(tooltipPopover_, FALSE);
  gtk_widget_add_css_class(tooltipPopover_, "wayfern-update-tooltip");
  gtk_popover_set_child(GTK_POPOVER(tooltipPopover_), tooltip_->widget());
  gtk_widget_set_parent(tooltipPopover_, button_);
  const int down = options_.compact ? 34 : 38;
  const GdkRectangle corner{gtk_widget_get_width(button_) - 1, down - gtk_widget_get_height(button_), 1, 1};
  gtk_popover_set_pointing_to(GTK_POPOVER(tooltipPopover_), &corner);
  gtk_popover_set_position(GTK_POPOVER(tooltipPopover_), GTK_POS_BOTTOM);
  gtk_popover_popup(GTK_POPOVER(tooltipPopover_));
}

void WayfernUpdateButton::hideTooltip() {
  if (tooltipPopover_) {
    gtk_popover_popdown(GTK_POPOVER(tooltipPopover_));
    gtk_widget_unparent(tooltipPopover_);
    tooltipPopover_ = nullptr;
  }
  tooltip_.reset();
}

void WayfernUpdateButton::showInstructions() {
  if (alert_) return;
  GtkRoot* root = gtk_widget_get_root(button_);
  const std::string title = updateButtonText("update.installLocation.action", options_.language);
  const std::string message =
      updateInstallationInstructions(options_.model->phase(), options_.languagePreference, options_.language);
  alert_ = gtk_message_dialog_new(GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr, GTK_DIALOG_MODAL,
                                  GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s", title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(alert_), "%s", message.c_str());
  gtk_dialog_add_button(GTK_DIALOG(alert_), updateButtonText("common.ok", options_.language).c_str(), GTK_RESPONSE_OK);
  g_signal_connect(alert_, "response", G_CALLBACK(+[](GtkDialog* dialog, int, gpointer data) {
                     auto* self = static_cast<WayfernUpdateButton*>(data);
                     self->alert_ = nullptr;
                     gtk_window_destroy(GTK_WINDOW(dialog));
                   }),
                   this);
  gtk_window_present(GTK_WINDOW(alert_));
}

GtkWidget* WayfernHomeUpdateButton::make(std::shared_ptr<WayfernUpdateModel> model, WayfernLanguage language,
                                         WayfernLanguagePreference preference) {
  return WayfernUpdateButton::make(
      {.model = std::move(model), .compact = false, .language = language, .languagePreference = preference});
}

GtkWidget* WayfernCompanionUpdateButton::make(std::shared_ptr<WayfernUpdateModel> model, WayfernLanguage language,
                                              WayfernLanguagePreference preference) {
  return WayfernUpdateButton::make(
      {.model = std::move(model), .compact = true, .language = language, .languagePreference = preference});
}

}  // namespace wayfern
