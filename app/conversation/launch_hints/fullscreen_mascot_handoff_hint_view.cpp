#include "app/conversation/launch_hints/fullscreen_mascot_handoff_hint_view.hpp"

#include <memory>

#include "app/conversation/launch_hints/fullscreen_mascot_handoff_hint_placement_policy.hpp"
#include "app/conversation/launch_hints/launch_hint_texts.hpp"
#include "app/conversation/launch_hints/launch_hint_widgets.hpp"
#include "app/shared_ui/style/corvane_talvo_guidance_up_arrow.hpp"

namespace wayfern {

namespace {

using Hover = std::function<void(bool)>;

// Enter and leave of the whole card, children included, as one hover state.
void followHover(GtkWidget* card, Hover hoverChanged) {
  GtkEventController* motion = gtk_event_controller_motion_new();
  auto* kept = new Hover(std::move(hoverChanged));
  g_signal_connect_data(
      motion, "enter", G_CALLBACK(+[](GtkEventController*, double, double, gpointer d) {
        if (const auto& hover = *static_cast<Hover*>(d)) hover(true);
      }),
      kept, +[](gpointer d, GClosure*) { delete static_cast<Hover*>(d); }, GConnectFlags(0));
  g_signal_connect(motion, "leave", G_CALLBACK(+[](GtkEventController*, gpointer d) {
                     if (const auto& hover = *static_cast<Hover*>(d)) hover(false);
                   }),
                   kept);
  gtk_widget_add_controller(card, motion);
}

}  // namespace

GtkWidget* FullscreenMascotHandoffHintView::make() const {
  using Placement = FullscreenMascotHandoffHintPlacementPolicy;
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kSpacing);
  gtk_widget_set_valign(row, GTK_ALIGN_CENTER);
  gtk_widget_set_margin_start(row, kHorizontalPadding);
  gtk_widget_set_margin_end(row, kHorizontalPadding);

  GtkWidget* arrow = CorvaneTalvoGuidanceUpArrow::newWidget();
  gtk_accessible_update_state(GTK_ACCESSIBLE(arrow), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  gtk_widget_set_valign(arrow, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(row), arrow);

  const auto figureFile = figureDirectory / (appearance.rawValue() + ".png");
  GtkWidget* figure = gtk_picture_new_for_filename(figureFile.c_str());
  gtk_picture_set_content_fit(GTK_PICTURE(figure), GTK_CONTENT_FIT_CONTAIN);
  gtk_picture_set_can_shrink(GTK_PICTURE(figure), TRUE);
  gtk_widget_set_size_request(figure, kFigureSize, kFigureSize);
  gtk_widget_set_valign(figure, GTK_ALIGN_CENTER);
  gtk_accessible_update_state(GTK_ACCESSIBLE(figure), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  gtk_box_append(GTK_BOX(row), figure);

  GtkWidget* message = launchHintLabel(launchHintText("menuBar.fullscreenHint.message", language), 14, 600,
                                       FigmaConversationColors::black90White90, colorScheme);
  gtk_widget_set_hexpand(message, TRUE);
  gtk_box_append(GTK_BOX(row), message);

  gtk_box_append(GTK_BOX(row),
                 LaunchHintCloseButton::make(colorScheme, launchHintText("common.close", language), close));

  GtkWidget* card = gtk_overlay_new();
  gtk_widget_set_size_request(card, int(Placement::kWidth), int(Placement::kHeight));
  gtk_widget_set_overflow(card, GTK_OVERFLOW_HIDDEN);
  gtk_overlay_set_child(GTK_OVERLAY(card), launchHintBackground(colorScheme, [](cairo_t* cairo, double w, double h) {
                          appendRoundedRectangle(cairo, 0, 0, w, h, kCornerRadius);
                        }));
  gtk_overlay_add_overlay(GTK_OVERLAY(card), row);
  followHover(card, hoverChanged);
  return card;
}

}  // namespace wayfern
