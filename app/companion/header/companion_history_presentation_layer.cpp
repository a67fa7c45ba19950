#include "app/companion/header/companion_history_presentation_layer.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "app/companion/header/companion_header_style.hpp"
#include "app/companion/header/companion_header_text.hpp"
#include "app/companion/header/companion_header_widgets.hpp"
#include "app/companion/hosts/companion_conversation_switch_controller.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"

namespace wayfern {

CompanionHistoryPresentationLayer::CompanionHistoryPresentationLayer(Parts parts)
    : parts_(std::move(parts)), history_(parts_.history) {
  installCompanionHeaderStyle();
  root_ = makeCompanionHostingWidget("companion-history-layer", this);
  scrim_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_add_css_class(scrim_, "companion-history-scrim");
  gtk_accessible_update_state(GTK_ACCESSIBLE(scrim_), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  gtk_widget_set_parent(scrim_, root_);

  sheet_ = static_cast<GtkWidget*>(g_object_new(GTK_TYPE_BOX, "orientation", GTK_ORIENTATION_VERTICAL,
                                                "accessible-role", GTK_ACCESSIBLE_ROLE_DIALOG, nullptr));
  gtk_widget_add_css_class(sheet_, "companion-history-sheet");
  gtk_widget_set_overflow(sheet_, GTK_OVERFLOW_HIDDEN);
  gtk_accessible_update_property(GTK_ACCESSIBLE(sheet_), GTK_ACCESSIBLE_PROPERTY_MODAL, TRUE, -1);
  GtkWidget* titleRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_add_css_class(titleRow, "companion-history-title-row");
  title_ = gtk_label_new(nullptr);
  gtk_widget_add_css_class(title_, "companion-history-title");
  gtk_label_set_xalign(GTK_LABEL(title_), 0);
  gtk_widget_set_hexpand(title_, TRUE);
  close_ = gtk_button_new_from_icon_name("window-close-symbolic");
  gtk_widget_add_css_class(close_, "companion-history-close");
  gtk_widget_set_valign(close_, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(titleRow), title_);
  gtk_box_append(GTK_BOX(titleRow), close_);
  gtk_box_append(GTK_BOX(sheet_), titleRow);
  gtk_widget_set_vexpand(history_.widget(), TRUE);
  gtk_box_append(GTK_BOX(sheet_), history_.widget());
  gtk_widget_set_parent(sheet_, root_);

  const std::weak_ptr<bool> alive = alive_;
  onCompanionHeaderClick(close_, alive, [this] { closeHistory(); });
  GtkGesture* scrimClick = gtk_gesture_click_new();
  g_signal_connect(scrimClick, "released",
                   G_CALLBACK(+[](GtkGestureClick*, int presses, double, double, gpointer self) {
                     if (presses == 1) static_cast<CompanionHistoryPresentationLayer*>(self)->closeHistory();
                   }),
                   this);
  gtk_widget_add_controller(scrim_, GTK_EVENT_CONTROLLER(scrimClick));

  // In the capture phase: Tab never reaches the toolkit's own focus traversal, so focus stays inside.
  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  g_signal_connect(keys, "key-pressed",
                   G_CALLBACK(+[](GtkEventControllerKey*, guint key, guint, GdkModifierType modifiers, gpointer data) {
                     auto* self = static_cast<CompanionHistoryPresentationLayer*>(data);
                     if (key == GDK_KEY_Tab || key == GDK_KEY_ISO_Left_Tab || key == GDK_KEY_KP_Tab) {
                       self->moveFocus(key == GDK_KEY_ISO_Left_Tab || (modifiers & GDK_SHIFT_MASK) != 0);
                       return gboolean(TRUE);
                     }
                     if (key == GDK_KEY_Escape) {
                       self->closeHistory();
                       return gboolean(TRUE);
                     }
                     return gboolean(FALSE);
                   }),
                   this);
  gtk_widget_add_controller(root_, keys);

  parts_.history.model->addObserver([alive, this](CompanionHeaderModel::Property property) {
    if (alive.lock() && property == CompanionHeaderModel::Property::historyPresented) presentationChanged();
  });
  gtk_widget_set_visible(scrim_, FALSE);
  gtk_widget_set_visible(sheet_, FALSE);
}

CompanionHistoryPresentationLayer::~CompanionHistoryPresentationLayer() {
  alive_.reset();
  for (const Tooltip& tooltip : tooltips_) gtk_widget_unparent(tooltip.bubble);
  if (initialFocus_ != 0) g_source_remove(initialFocus_);
  clearCompanionHostingDelegate(root_);
  g_object_unref(root_);
}

void CompanionHistoryPresentationLayer::presentationChanged() {
  const bool presented = parts_.history.model->isHistoryPresented();
  if (initialFocus_ != 0) g_source_remove(initialFocus_);
  initialFocus_ = 0;
  if (presented) {
    const WayfernLanguage language = companionHeaderLanguage(root_);
    gtk_label_set_text(GTK_LABEL(title_), companionHeaderText("companion.header.history.title", language).c_str());
    const std::string close = companionHeaderText("common.close", language);
    gtk_widget_set_tooltip_text(close_, close.c_str());
    gtk_accessible_update_property(GTK_ACCESSIBLE(close_), GTK_ACCESSIBLE_PROPERTY_LABEL, close.c_str(), -1);
    gtk_accessible_update_property(GTK_ACCESSIBLE(sheet_), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   companionHeaderText("companion.header.history.title", language).c_str(), -1);
    history_.refresh();
    // Once the sheet has been drawn.
    initialFocus_ = g_idle_add(
        +[](gpointer data) -> gboolean {
          auto* self = static_cast<CompanionHistoryPresentationLayer*>(data);
          self->initialFocus_ = 0;
          self->focus(CompanionHistoryFocusedControl::close());
          return G_SOURCE_REMOVE;
        },
        this);
  }
  gtk_widget_set_visible(scrim_, presented);
  gtk_widget_set_visible(sheet_, presented);
}

bool CompanionHistoryPresentationLayer::showsSheet() const { return gtk_widget_get_visible(sheet_); }

void CompanionHistoryPresentationLayer::presentTooltip(GtkWidget* anchor, GtkWidget* bubble, int offset) {
  gtk_widget_set_can_target(bubble, FALSE);
  gtk_widget_set_parent(bubble, root_);
  tooltips_.push_back({anchor, bubble, offset});
  gtk_widget_queue_allocate(root_);
}

void CompanionHistoryPresentationLayer::withdrawTooltip(GtkWidget* bubble) {
  const auto found = std::ranges::find(tooltips_, bubble, &Tooltip::bubble);
  if (found == tooltips_.end()) return;
  gtk_widget_unparent(bubble);
  tooltips_.erase(found);
}

void CompanionHistoryPresentationLayer::closeHistory() {
  logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::threadHistoryClosed, Surface::companion);
  parts_.history.model->dismissHistory(true);
}

std::optional<CompanionHistoryFocusedControl> CompanionHistoryPresentationLayer::focusedControl() const {
  GtkRoot* root = gtk_widget_get_root(root_);
  GtkWidget* focused = root != nullptr ? gtk_root_get_focus(root) : nullptr;
  if (focused == nullptr) return std::nullopt;
  if (focused == close_ || gtk_widget_is_ancestor(focused, close_)) return CompanionHistoryFocusedControl::close();
  return history_.controlOf(focused);
}

std::vector<CompanionHistoryFocusedControl> CompanionHistoryPresentationLayer::focusOrder() const {
  const auto& model = *parts_.history.model;
  const auto& switchState = parts_.history.conversationSwitchController->state();
  return companionHistoryFocusOrder(
      {model.historyState(), model.historyEntries(), model.historyHasMore(), model.isLoadingMoreHistory(),
       switchState.blocksConversationSwitch(),
       std::holds_alternative<CompanionConversationSwitchState::failed>(switchState.value)});
}

void CompanionHistoryPresentationLayer::moveFocus(bool backwards) {
  focus(companionHistoryNextFocus(focusOrder(), focusedControl(), backwards));
}

void CompanionHistoryPresentationLayer::focus(const CompanionHistoryFocusedControl& control) {
  GtkWidget* target =
      control.kind == CompanionHistoryFocusedControl::Case::close ? close_ : history_.widgetFor(control);
  if (target != nullptr) gtk_widget_grab_focus(target);
}

void CompanionHistoryPresentationLayer::allocate(int width, int height) {
  for (const Tooltip& tooltip : tooltips_) {
    int minimumWidth = 0, naturalWidth = 0, minimumHeight = 0, naturalHeight = 0;
    gtk_widget_measure(tooltip.bubble, GTK_ORIENTATION_HORIZONTAL, -1, &minimumWidth, &naturalWidth, nullptr, nullptr);
    gtk_widget_measure(tooltip.bubble, GTK_ORIENTATION_VERTICAL, naturalWidth, &minimumHeight, &naturalHeight, nullptr,
                       nullptr);
    graphene_rect_t anchor{};
    if (!gtk_widget_compute_bounds(tooltip.anchor, root_, &anchor)) continue;
    // The bubble's trailing edge at the anchor's: its right edge left to right, its left one right to left.
    const bool rightToLeft = gtk_widget_get_direction(tooltip.anchor) == GTK_TEXT_DIR_RTL;
    const int x = rightToLeft ? int(anchor.origin.x) : int(anchor.origin.x + anchor.size.width) - naturalWidth;
    const GtkAllocation bubble{std::clamp(x, 0, std::max(0, width - naturalWidth)),
                               int(anchor.origin.y) + tooltip.offset, naturalWidth, naturalHeight};
    gtk_widget_size_allocate(tooltip.bubble, &bubble, -1);
  }
  if (!gtk_widget_get_visible(sheet_)) return;
  int minimum = 0, natural = 0;
  gtk_widget_measure(scrim_, GTK_ORIENTATION_HORIZONTAL, -1, &minimum, &natural, nullptr, nullptr);
  gtk_widget_measure(scrim_, GTK_ORIENTATION_VERTICAL, width, &minimum, &natural, nullptr, nullptr);
  const GtkAllocation whole{0, 0, width, height};
  gtk_widget_size_allocate(scrim_, &whole, -1);
  // A sheet shorter than its content's minimum keeps that minimum and is cut at the clearance.
  const int sheetHeight = int(std::lround(companionHistorySheetHeight(height, parts_.presentationPolicy)));
  int minimumWidth = 0;
  gtk_widget_measure(sheet_, GTK_ORIENTATION_HORIZONTAL, -1, &minimumWidth, &natural, nullptr, nullptr);
  gtk_widget_measure(sheet_, GTK_ORIENTATION_VERTICAL, std::max(width, minimumWidth), &minimum, &natural, nullptr,
                     nullptr);
  const GtkAllocation sheet{0, height - sheetHeight, std::max(width, minimumWidth), std::max(sheetHeight, minimum)};
  gtk_widget_size_allocate(sheet_, &sheet, -1);
}

void CompanionHistoryPresentationLayer::snapshot(GtkWidget* widget, GtkSnapshot* snapshot) {
  if (gtk_widget_get_visible(sheet_)) {
    gtk_widget_snapshot_child(widget, scrim_, snapshot);
    const double height = gtk_widget_get_height(widget);
    const double sheetHeight = companionHistorySheetHeight(height, parts_.presentationPolicy);
    const graphene_rect_t shown =
        GRAPHENE_RECT_INIT(0, float(height - sheetHeight), float(gtk_widget_get_width(widget)), float(sheetHeight));
    gtk_snapshot_push_clip(snapshot, &shown);
    gtk_widget_snapshot_child(widget, sheet_, snapshot);
    gtk_snapshot_pop(snapshot);
  }
  for (const Tooltip& tooltip : tooltips_) gtk_widget_snapshot_child(widget, tooltip.bubble, snapshot);
}

bool CompanionHistoryPresentationLayer::contains(double, double) { return parts_.history.model->isHistoryPresented(); }

GtkWidget* companionHistoryProtectedContent(CompanionHeaderModel& model, GtkWidget* content) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_hexpand(content, TRUE);
  gtk_widget_set_vexpand(content, TRUE);
  gtk_box_append(GTK_BOX(box), content);
  followCompanionHistoryPresentation(model, box, &setCompanionHeaderInert);
  return box;
}

}  // namespace wayfern
