#include "app/home_settings/permission_guide/view/system_permission_guide_view.hpp"

#include "app/feedback_telemetry/telemetry/telemetry_event_pipeline.hpp"
#include "app/home_settings/permission_guide/drag/permission_guide_application_drag_view.hpp"

namespace wayfern {
namespace {

constexpr int kArrowWidth = 23;
constexpr int kArrowHeight = 28;
constexpr int kInstructionSpacing = 8;
constexpr int kRootMarginStart = 18;
constexpr int kRootMarginEnd = 10;
constexpr int kIconSize = 27;

// Adds the view's style sheet to `widget` and the CSS classes given.
GtkWidget* styled(GtkWidget* widget, GtkCssProvider* style, const char* cssClass) {
  if (cssClass) gtk_widget_add_css_class(widget, cssClass);
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(style),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  return widget;
}

void hideFromAccessibility(GtkWidget* widget) {
  gtk_accessible_update_state(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
}

}  // namespace

SystemPermissionGuideView::SystemPermissionGuideView(SystemPermissionGuideKind permission, std::string applicationURI,
                                                     std::function<void()> dismiss,
                                                     SystemPermissionGuideViewEnvironment environment)
    : permission_(permission), dismiss_(std::move(dismiss)), environment_(std::move(environment)),
      style_(gtk_css_provider_new()) {
  const auto model = PermissionGuideViewModel::make(permission_, environment_.appearance);
  instructionText_ = environment_.text(model.texts.instructionTextKey);
  drag_ = std::make_unique<PermissionGuideApplicationDragView>(std::move(applicationURI), instructionText_);

  root_ = styled(gtk_box_new(GTK_ORIENTATION_VERTICAL, 6), style_, "permission-guide");
  g_object_ref_sink(root_);
  gtk_widget_set_margin_start(root_, 0);
  gtk_widget_set_hexpand(root_, TRUE);
  gtk_widget_set_vexpand(root_, TRUE);
  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_widget_set_margin_start(content, kRootMarginStart);
  gtk_widget_set_margin_end(content, kRootMarginEnd);
  gtk_widget_set_margin_top(content, 6);
  gtk_widget_set_margin_bottom(content, 18);
  gtk_widget_set_valign(content, GTK_ALIGN_CENTER);
  gtk_widget_set_vexpand(content, TRUE);
  gtk_box_append(GTK_BOX(content), instructionRow());
  gtk_box_append(GTK_BOX(content), actionRow());
  gtk_box_append(GTK_BOX(root_), content);
  styleWith(model);
}

SystemPermissionGuideView::~SystemPermissionGuideView() {
  g_object_unref(root_);
  g_object_unref(style_);
}

GtkWidget* SystemPermissionGuideView::instructionRow() {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kInstructionSpacing);
  gtk_widget_set_size_request(row, -1, 28);
  arrow_ = environment_.makeUpArrow();
  gtk_widget_set_size_request(arrow_, kArrowWidth, kArrowHeight);
  gtk_widget_set_valign(arrow_, GTK_ALIGN_CENTER);
  hideFromAccessibility(arrow_);
  gtk_box_append(GTK_BOX(row), arrow_);
  instruction_ = styled(gtk_label_new(instructionText_.c_str()), style_, "permission-guide-instruction");
  gtk_label_set_single_line_mode(GTK_LABEL(instruction_), TRUE);
  gtk_label_set_ellipsize(GTK_LABEL(instruction_), PANGO_ELLIPSIZE_END);
  gtk_label_set_xalign(GTK_LABEL(instruction_), 0);
  gtk_widget_set_hexpand(instruction_, TRUE);
  gtk_widget_set_valign(instruction_, GTK_ALIGN_CENTER);
  fitInstruction();
  gtk_box_append(GTK_BOX(row), instruction_);
  return row;
}

GtkWidget* SystemPermissionGuideView::actionRow() {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 10);
  gtk_widget_set_size_request(row, -1, 38);

  closeButton_ = styled(gtk_button_new_from_icon_name("go-previous-symbolic"), style_, "permission-guide-close");
  gtk_button_set_has_frame(GTK_BUTTON(closeButton_), FALSE);
  gtk_widget_set_size_request(closeButton_, 26, 26);
  gtk_widget_set_valign(closeButton_, GTK_ALIGN_CENTER);
  gtk_widget_set_halign(closeButton_, GTK_ALIGN_CENTER);
  styled(gtk_button_get_child(GTK_BUTTON(closeButton_)), style_, nullptr);
  const std::string closeLabel = environment_.text(PermissionGuideViewModel::closeAccessibilityLabelKey);
  gtk_accessible_update_property(GTK_ACCESSIBLE(closeButton_), GTK_ACCESSIBLE_PROPERTY_LABEL, closeLabel.c_str(), -1);
  g_signal_connect_swapped(closeButton_, "clicked", G_CALLBACK(+[](SystemPermissionGuideView* view) { view->close(); }),
                           this);
  gtk_box_append(GTK_BOX(row), closeButton_);

  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 7);
  gtk_widget_set_margin_start(content, 7);
  gtk_widget_set_margin_end(content, 7);
  GtkWidget* icon = icon_ =
      styled(gtk_image_new_from_paintable(drag_->applicationIcon()), style_, "permission-guide-icon");
  gtk_image_set_pixel_size(GTK_IMAGE(icon), kIconSize);
  gtk_widget_set_size_request(icon, kIconSize, kIconSize);
  gtk_widget_set_overflow(icon, GTK_OVERFLOW_HIDDEN);
  gtk_widget_set_valign(icon, GTK_ALIGN_CENTER);
  gtk_widget_set_tooltip_text(icon, instructionText_.c_str());
  const std::string iconLabel = environment_.text(systemPermissionGuideKindTexts(permission_).iconAccessibilityLabelKey);
  gtk_accessible_update_property(GTK_ACCESSIBLE(icon), GTK_ACCESSIBLE_PROPERTY_LABEL, iconLabel.c_str(), -1);
  gtk_box_append(GTK_BOX(content), icon);
  GtkWidget* name = styled(gtk_label_new(std::string(PermissionGuideViewModel::applicationName).c_str()), style_,
                           "permission-guide-name");
  gtk_widget_set_valign(name, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(content), name);
  GtkWidget* spacer = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_hexpand(spacer, TRUE);
  gtk_box_append(GTK_BOX(content), spacer);

  // The drag layer lies over the whole row, so a drag that starts anywhere on it drags the application.
  row_ = styled(gtk_overlay_new(), style_, "permission-guide-row");
  gtk_widget_set_hexpand(row_, TRUE);
  gtk_widget_set_size_request(row_, -1, 38);
  gtk_overlay_set_child(GTK_OVERLAY(row_), content);
  gtk_overlay_add_overlay(GTK_OVERLAY(row_), drag_->widget());
  gtk_box_append(GTK_BOX(row), row_);
  return row;
}

void SystemPermissionGuideView::styleWith(const PermissionGuideViewModel& model) {
  const std::string css = model.css();
  gtk_css_provider_load_from_data(style_, css.c_str(), gssize(css.size()));
}

void SystemPermissionGuideView::setAppearance(const PermissionGuideViewAppearance& appearance) {
  environment_.appearance = appearance;
  styleWith(PermissionGuideViewModel::make(permission_, appearance));
}

void SystemPermissionGuideView::fitInstruction() {
  // GTK has no minimum scale factor for labels: the text is measured at 12 points and its size chosen
  // to fit the width the panel leaves it, before the label ellipsizes what is still too wide.
  const int available = environment_.panelWidth - kRootMarginStart - kRootMarginEnd - kArrowWidth - kInstructionSpacing;
  PangoLayout* layout = gtk_widget_create_pango_layout(instruction_, instructionText_.c_str());
  PangoFontDescription* font = pango_font_description_copy(pango_context_get_font_description(
      pango_layout_get_context(layout)));
  // Points of the panel are pixels of the display.
  pango_font_description_set_absolute_size(font, 12 * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  int naturalWidth = 0;
  pango_layout_get_pixel_size(layout, &naturalWidth, nullptr);
  const double size = permissionGuideInstructionPointSize(naturalWidth, available);
  pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_font_desc_new(font));
  gtk_label_set_attributes(GTK_LABEL(instruction_), attributes);
  pango_attr_list_unref(attributes);
  pango_font_description_free(font);
  g_object_unref(layout);
}

void SystemPermissionGuideView::close() {
  TelemetryParameters parameters;
  parameters["permission_type"] = std::string(systemPermissionGuideKindTexts(permission_).analyticsPermissionType);
  parameters["surface"] = std::string("system_permission_guide");
  parameters["entry_point"] = std::string("system_settings_overlay");
  logTelemetryEvent("permission_guide_cancelled", std::move(parameters));
  if (dismiss_) dismiss_();
}

}  // namespace wayfern
