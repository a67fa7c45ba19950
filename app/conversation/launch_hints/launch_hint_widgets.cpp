#include "app/conversation/launch_hints/launch_hint_widgets.hpp"

#include <memory>
#include <numbers>

#include "app/shared_ui/style/figma_conversation_interface_font.hpp"

namespace wayfern {

namespace {

// Where no blur exists, the dark material is a dark grey that lets little through.
constexpr SrgbColor kDarkMaterial{0.16, 0.16, 0.17, 0.92};

void setSource(cairo_t* cairo, const SrgbColor& color) {
  cairo_set_source_rgba(cairo, color.red, color.green, color.blue, color.alpha);
}

struct CloseButtonState {
  ColorScheme scheme;
  std::function<void()> pressed;
  bool hovering = false;
};

void drawCloseButton(GtkDrawingArea*, cairo_t* cairo, int width, int height, gpointer data) {
  const auto& state = *static_cast<CloseButtonState*>(data);
  if (state.hovering) {
    appendRoundedRectangle(cairo, 0, 0, width, height, LaunchHintCloseButton::kHoverCornerRadius);
    setSource(cairo, FigmaConversationColors::black5White5.forScheme(state.scheme));
    cairo_fill(cairo);
  }
  const double size = LaunchHintCloseButton::kIconSize;
  const double left = (width - size) / 2, top = (height - size) / 2;
  const double inset = 2;
  cairo_set_line_width(cairo, 1.5);
  cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
  setSource(cairo, FigmaConversationColors::black90White90.forScheme(state.scheme));
  cairo_move_to(cairo, left + inset, top + inset);
  cairo_line_to(cairo, left + size - inset, top + size - inset);
  cairo_move_to(cairo, left + size - inset, top + inset);
  cairo_line_to(cairo, left + inset, top + size - inset);
  cairo_stroke(cairo);
}

struct BackgroundState {
  ColorScheme scheme;
  LaunchHintOutline outline;
};

void drawBackground(GtkDrawingArea*, cairo_t* cairo, int width, int height, gpointer data) {
  const auto& state = *static_cast<BackgroundState*>(data);
  if (state.scheme == ColorScheme::dark) {
    state.outline(cairo, width, height);
    setSource(cairo, kDarkMaterial);
    cairo_fill(cairo);
  }
  state.outline(cairo, width, height);
  setSource(cairo, FigmaConversationColors::white100White10.forScheme(state.scheme));
  cairo_fill(cairo);
  // Inside the edge: a 2-point stroke clipped to the outline leaves 1 point within it.
  cairo_save(cairo);
  state.outline(cairo, width, height);
  cairo_clip_preserve(cairo);
  cairo_set_line_width(cairo, 2);
  setSource(cairo, FigmaConversationColors::black8White8.forScheme(state.scheme));
  cairo_stroke(cairo);
  cairo_restore(cairo);
}

template <class State>
void deleteState(gpointer data) {
  delete static_cast<State*>(data);
}

}  // namespace

void appendRoundedRectangle(cairo_t* cairo, double x, double y, double width, double height, double radius) {
  constexpr double quarter = std::numbers::pi / 2;
  cairo_new_sub_path(cairo);
  cairo_arc(cairo, x + width - radius, y + radius, radius, -quarter, 0);
  cairo_arc(cairo, x + width - radius, y + height - radius, radius, 0, quarter);
  cairo_arc(cairo, x + radius, y + height - radius, radius, quarter, 2 * quarter);
  cairo_arc(cairo, x + radius, y + radius, radius, 2 * quarter, 3 * quarter);
  cairo_close_path(cairo);
}

GtkWidget* LaunchHintCloseButton::make(ColorScheme scheme, const std::string& label, std::function<void()> pressed) {
  GtkWidget* button = GTK_WIDGET(g_object_new(GTK_TYPE_DRAWING_AREA, "accessible-role", GTK_ACCESSIBLE_ROLE_BUTTON,
                                              "width-request", kFrameSize, "height-request", kFrameSize, nullptr));
  gtk_widget_set_halign(button, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
  gtk_widget_set_tooltip_text(button, label.c_str());
  gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, label.c_str(), -1);
  auto* state = new CloseButtonState{scheme, std::move(pressed)};
  gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(button), drawCloseButton, state, deleteState<CloseButtonState>);

  GtkEventController* motion = gtk_event_controller_motion_new();
  g_signal_connect(motion, "enter", G_CALLBACK(+[](GtkEventController* controller, double, double, gpointer data) {
                     static_cast<CloseButtonState*>(data)->hovering = true;
                     gtk_widget_queue_draw(gtk_event_controller_get_widget(controller));
                   }),
                   state);
  g_signal_connect(motion, "leave", G_CALLBACK(+[](GtkEventController* controller, gpointer data) {
                     static_cast<CloseButtonState*>(data)->hovering = false;
                     gtk_widget_queue_draw(gtk_event_controller_get_widget(controller));
                   }),
                   state);
  gtk_widget_add_controller(button, motion);

  GtkGesture* click = gtk_gesture_click_new();
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), GDK_BUTTON_PRIMARY);
  g_signal_connect(click, "released", G_CALLBACK(+[](GtkGestureClick*, int, double, double, gpointer data) {
                     const auto& current = *static_cast<CloseButtonState*>(data);
                     if (current.pressed) current.pressed();
                   }),
                   state);
  gtk_widget_add_controller(button, GTK_EVENT_CONTROLLER(click));
  return button;
}

GtkWidget* launchHintLabel(const std::string& text, double size, double weight, const NamedColorSet& color,
                           ColorScheme scheme) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_xalign(GTK_LABEL(label), 0);  // the leading edge: GTK mirrors it right to left
  gtk_widget_set_halign(label, GTK_ALIGN_FILL);
  const auto font = FigmaConversationInterfaceFont::make(size, weight);
  const SrgbColor shade = color.forScheme(scheme);
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_font_desc_new(font.description().get()));
  pango_attr_list_insert(attributes, pango_attr_foreground_new(guint16(shade.red * 65535), guint16(shade.green * 65535),
                                                               guint16(shade.blue * 65535)));
  pango_attr_list_insert(attributes, pango_attr_foreground_alpha_new(guint16(shade.alpha * 65535)));
  gtk_label_set_attributes(GTK_LABEL(label), attributes);
  pango_attr_list_unref(attributes);
  return label;
}

GtkWidget* launchHintBackground(ColorScheme scheme, LaunchHintOutline outline) {
  GtkWidget* area = gtk_drawing_area_new();
  gtk_widget_set_can_target(area, FALSE);
  auto* state = new BackgroundState{scheme, std::move(outline)};
  gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(area), drawBackground, state, deleteState<BackgroundState>);
  return area;
}

}  // namespace wayfern
