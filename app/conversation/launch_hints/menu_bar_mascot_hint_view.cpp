#include "app/conversation/launch_hints/menu_bar_mascot_hint_view.hpp"

#include <string>

#include "app/conversation/launch_hints/launch_hint_texts.hpp"
#include "app/conversation/launch_hints/launch_hint_widgets.hpp"
#include "app/conversation/launch_hints/menu_bar_mascot_hint_placement_policy.hpp"
#include "app/conversation/launch_hints/menu_bar_mascot_hint_shape.hpp"

namespace wayfern {

namespace {

// The figure in colour, or the application's symbolic icon tinted like the text around it.
GtkWidget* iconWidget(const MenuBarMascotHintView& view) {
  GtkWidget* icon = nullptr;
  if (view.mascot) {
    icon = gtk_picture_new_for_filename((view.figureDirectory / (view.mascot->rawValue() + ".png")).c_str());
    gtk_picture_set_content_fit(GTK_PICTURE(icon), GTK_CONTENT_FIT_CONTAIN);
    gtk_picture_set_can_shrink(GTK_PICTURE(icon), TRUE);
  } else {
    const auto file = view.iconDirectory / (std::string(MenuBarMascotHintView::kApplicationIconName) + "-symbolic.svg");
    GFile* location = g_file_new_for_path(file.c_str());
    GIcon* symbolic = g_file_icon_new(location);
    icon = gtk_image_new_from_gicon(symbolic);
    gtk_image_set_pixel_size(GTK_IMAGE(icon), MenuBarMascotHintView::kIconSize);
    g_object_unref(symbolic);
    g_object_unref(location);
  }
  gtk_widget_set_size_request(icon, MenuBarMascotHintView::kIconSize, MenuBarMascotHintView::kIconSize);
  gtk_accessible_update_state(GTK_ACCESSIBLE(icon), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  return icon;
}

}  // namespace

GtkWidget* MenuBarMascotHintView::make() const {
  using Placement = MenuBarMascotHintPlacementPolicy;
  const char* titleKey = mascot ? "menuBar.mascotHint.title" : "menuBar.applicationHint.title";
  const char* messageKey = mascot ? "menuBar.mascotHint.message" : "menuBar.applicationHint.message";
  const auto& text = FigmaConversationColors::black90White90;

  GtkWidget* titleRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kTitleSpacing);
  gtk_box_append(GTK_BOX(titleRow), iconWidget(*this));
  GtkWidget* title = launchHintLabel(launchHintText(titleKey, language), 14, 600, text, colorScheme);
  gtk_widget_set_hexpand(title, TRUE);
  gtk_box_append(GTK_BOX(titleRow), title);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, kColumnSpacing);
  gtk_widget_set_hexpand(column, TRUE);
  gtk_box_append(GTK_BOX(column), titleRow);
  gtk_box_append(GTK_BOX(column), launchHintLabel(launchHintText(messageKey, language), 14, 400, text, colorScheme));
  gtk_box_append(GTK_BOX(column), launchHintLabel(launchHintText("menuBar.hint.rightClick", language), 12, 400,
                                                  FigmaConversationColors::black56White56, colorScheme));

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kRowSpacing);
  gtk_widget_set_valign(row, GTK_ALIGN_CENTER);
  gtk_widget_set_margin_start(row, kLeadingPadding);
  gtk_widget_set_margin_end(row, kTrailingPadding);
  gtk_box_append(GTK_BOX(row), column);
  GtkWidget* closeButton = LaunchHintCloseButton::make(colorScheme, launchHintText("common.close", language), close);
  gtk_widget_set_valign(closeButton, GTK_ALIGN_START);
  gtk_box_append(GTK_BOX(row), closeButton);

  // The body under the arrow: 132 points, the row centred in it.
  GtkWidget* body = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_size_request(body, int(Placement::kWidth), kBodyHeight);
  gtk_widget_set_margin_top(body, int(Placement::kArrowHeight));
  gtk_widget_set_valign(body, GTK_ALIGN_START);
  gtk_widget_set_vexpand(row, TRUE);
  gtk_box_append(GTK_BOX(body), row);

  GtkWidget* bubble = gtk_overlay_new();
  gtk_widget_set_size_request(bubble, int(Placement::kWidth), int(Placement::kHeight));
  const MenuBarMascotHintShape shape{arrowX};
  gtk_overlay_set_child(GTK_OVERLAY(bubble),
                        launchHintBackground(colorScheme, [shape](cairo_t* cairo, double w, double h) {
                          shape.appendPath(cairo, GeometryRect{0, 0, w, h});
                        }));
  gtk_overlay_add_overlay(GTK_OVERLAY(bubble), body);
  return bubble;
}

}  // namespace wayfern
