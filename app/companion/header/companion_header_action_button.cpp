#include "app/companion/header/companion_header_action_button.hpp"

#include <gtk/gtk.h>

#include "app/shared_ui/widgets/capsule_tooltip_surface.hpp"
#include "app/shared_ui/widgets/pointer_and_focus_watch.hpp"

namespace wayfern {
namespace {

constexpr const char* kButtonKey = "companion-header-action-button";
constexpr int kTooltipOffset = 34;  // below the 26 pt button, trailing edges aligned

}  // namespace

GtkWidget* CompanionHeaderActionButton::make(const char* iconName, std::function<void()> action) {
  auto* view = new CompanionHeaderActionButton(iconName, std::move(action));
  g_object_set_data_full(G_OBJECT(view->button_), kButtonKey, view,
                         [](gpointer data) { delete static_cast<CompanionHeaderActionButton*>(data); });
  return view->button_;
}

CompanionHeaderActionButton* CompanionHeaderActionButton::of(GtkWidget* button) {
  return static_cast<CompanionHeaderActionButton*>(g_object_get_data(G_OBJECT(button), kButtonKey));
}

CompanionHeaderActionButton::CompanionHeaderActionButton(const char* iconName, std::function<void()> action)
    : action_(std::move(action)) {
  button_ = gtk_button_new();
  gtk_widget_add_css_class(button_, "companion-header-action");
  gtk_widget_set_valign(button_, GTK_ALIGN_CENTER);
  gtk_widget_set_focus_on_click(button_, FALSE);
  GtkWidget* icon = gtk_image_new_from_icon_name(iconName);
  gtk_image_set_pixel_size(GTK_IMAGE(icon), 14);
  // The button is read by its text (setText), the icon only shows it.
  gtk_accessible_update_state(GTK_ACCESSIBLE(icon), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  gtk_button_set_child(GTK_BUTTON(button_), icon);
  // The bubble goes with the button.
  g_signal_connect(button_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     static_cast<CompanionHeaderActionButton*>(self)->hideTooltip();
                   }),
                   this);
  g_signal_connect(button_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                     auto* self = static_cast<CompanionHeaderActionButton*>(data);
                     self->hideTooltip();
                     if (self->tooltipDelay_ != 0) g_source_remove(self->tooltipDelay_);
                     self->tooltipDelay_ = 0;
                     if (self->action_) self->action_();
                   }),
                   this);
  watchPointerAndFocus(button_, [this](PointerAndFocus state) {
    hovering_ = state.hovering;
    focused_ = state.focused;
    triggerChanged();
  });
}

CompanionHeaderActionButton::~CompanionHeaderActionButton() {
  if (tooltipDelay_ != 0) g_source_remove(tooltipDelay_);
}

void CompanionHeaderActionButton::setText(const std::string& text) {
  text_ = text;
  gtk_accessible_update_property(GTK_ACCESSIBLE(button_), GTK_ACCESSIBLE_PROPERTY_LABEL, text_.c_str(), -1);
  if (tooltip_) gtk_label_set_text(GTK_LABEL(tooltip_->label()), text_.c_str());
}

void CompanionHeaderActionButton::setFocusRequestGeneration(std::optional<std::uint64_t> generation) {
  const bool first = !generationSeen_;
  generationSeen_ = true;
  const bool changed = generation != generation_;
  generation_ = generation;
  if (first || !changed || !generation) return;
  // Focus given while the sheet's layer is leaving may reach the button without its focus events.
  if (!gtk_widget_grab_focus(button_)) return;
  if (GtkRoot* root = gtk_widget_get_root(button_); GTK_IS_WINDOW(root))
    gtk_window_set_focus_visible(GTK_WINDOW(root), TRUE);
  focused_ = true;
  triggerChanged();
}

CompanionHeaderTooltipTrigger CompanionHeaderActionButton::trigger() const {
  // Keyboard focus only: the focus a window gives its first control when a click activates it is none
  // the person moved there.
  if (focused_ && gtk_widget_has_visible_focus(button_)) return CompanionHeaderTooltipTrigger::focused;
  return hovering_ ? CompanionHeaderTooltipTrigger::hovered : CompanionHeaderTooltipTrigger::hidden;
}

GtkWidget* CompanionHeaderActionButton::tooltipLabel() const { return tooltip_ ? tooltip_->label() : nullptr; }

void CompanionHeaderActionButton::triggerChanged() {
  // Each change starts afresh.
  if (tooltipDelay_ != 0) g_source_remove(tooltipDelay_);
  tooltipDelay_ = 0;
  switch (trigger()) {
    case CompanionHeaderTooltipTrigger::hidden:
      hideTooltip();
      return;
    case CompanionHeaderTooltipTrigger::focused:
      showTooltip();
      return;
    case CompanionHeaderTooltipTrigger::hovered:
      hideTooltip();
      tooltipDelay_ = g_timeout_add(
          kHoverTooltipDelayMilliseconds,
          +[](gpointer data) -> gboolean {
            auto* self = static_cast<CompanionHeaderActionButton*>(data);
            self->tooltipDelay_ = 0;
            if (self->hovering_) self->showTooltip();
            return G_SOURCE_REMOVE;
          },
          this);
      return;
  }
}

void CompanionHeaderActionButton::showTooltip() {
  const auto host = host_.lock();
  if (tooltip_ || text_.empty() || !host) return;
  tooltip_ = std::make_unique<CapsuleTooltipSurface>(text_, false);
  host->presentTooltip(button_, tooltip_->widget(), kTooltipOffset);
  tooltipShownIn_ = host;
}

void CompanionHeaderActionButton::hideTooltip() {
  if (!tooltip_) return;
  if (const auto host = tooltipShownIn_.lock()) host->withdrawTooltip(tooltip_->widget());
  tooltipShownIn_.reset();
  tooltip_.reset();
}

}  // namespace wayfern
