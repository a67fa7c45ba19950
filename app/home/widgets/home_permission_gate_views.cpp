#include "app/home/widgets/home_permission_gate_views.hpp"

#include <gtk/gtk.h>

#include "app/home/widgets/home_artwork.hpp"
#include "app/home/widgets/home_style.hpp"
#include "app/home/widgets/home_symbols.hpp"
#include "app/home/widgets/home_widget_actions.hpp"
#include "app/home/widgets/home_window_text.hpp"

namespace wayfern {

namespace {

GtkWidget* homeGateCentredLabel(const std::string& text, const char* cssClass) {
  GtkWidget* label = HomeStyle::label(text, cssClass);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_label_set_xalign(GTK_LABEL(label), 0.5);
  return label;
}

GtkWidget* homeGateButton(const std::string& text, const char* cssClass, std::function<void()> action) {
  GtkWidget* button = HomeStyle::withClass(gtk_button_new_with_label(text.c_str()), cssClass);
  gtk_widget_set_hexpand(button, TRUE);
  onHomeButtonClicked(button, std::move(action));
  return button;
}

// Wrapping labels ask for no more width than the panel gives them, so the panel keeps its 460.
void homeGateLetLabelsWrapToThePanel(GtkWidget* widget) {
  if (GTK_IS_LABEL(widget) && gtk_label_get_wrap(GTK_LABEL(widget))) gtk_label_set_max_width_chars(GTK_LABEL(widget), 1);
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    homeGateLetLabelsWrapToThePanel(child);
  }
}

// The dimmed full-window backdrop holding the 460-wide panel; modal for accessibility.
GtkWidget* homeGateFrame(GtkWidget* panel, GtkWidget* cancelButton, GtkWidget* defaultButton) {
  homeGateLetLabelsWrapToThePanel(panel);
  GtkWidget* backdrop = HomeStyle::withClass(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0), "home-gate-backdrop");
  gtk_widget_set_hexpand(backdrop, TRUE);
  gtk_widget_set_vexpand(backdrop, TRUE);
  gtk_widget_set_size_request(panel, 460, -1);
  gtk_widget_set_halign(panel, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(panel, GTK_ALIGN_CENTER);
  gtk_widget_set_vexpand(panel, TRUE);
  gtk_box_append(GTK_BOX(backdrop), panel);
  swallowHomeClicks(backdrop);
  addHomeGateShortcuts(backdrop, cancelButton, defaultButton);
  gtk_accessible_update_property(GTK_ACCESSIBLE(backdrop), GTK_ACCESSIBLE_PROPERTY_MODAL, TRUE, -1);
  return backdrop;
}

GtkWidget* homeGatePanel() {
  GtkWidget* panel = HomeStyle::withClass(gtk_box_new(GTK_ORIENTATION_VERTICAL, 20), "home-gate-panel");
  return panel;
}

GtkWidget* homeGateButtons(GtkWidget* secondary, GtkWidget* primary) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_box_set_homogeneous(GTK_BOX(row), TRUE);
  gtk_box_append(GTK_BOX(row), secondary);
  gtk_box_append(GTK_BOX(row), primary);
  return row;
}

// The application's icon the person drags, as the home view keeps it across rebuilds of its gates: taken
// out of the gate it was in, with this gate's tooltip and label.
GtkWidget* homeDraggableApplicationIcon(GtkWidget* icon, const std::string& toolTip, const std::string& accessibilityLabel) {
  if (GtkWidget* parent = gtk_widget_get_parent(icon)) gtk_box_remove(GTK_BOX(parent), icon);
  gtk_image_set_pixel_size(GTK_IMAGE(icon), 64);
  gtk_widget_set_tooltip_text(icon, toolTip.c_str());
  gtk_widget_set_size_request(icon, 64, 64);
  gtk_widget_set_overflow(icon, GTK_OVERFLOW_HIDDEN);
  HomeStyle::withClass(icon, "home-drag-icon");
  gtk_accessible_update_property(GTK_ACCESSIBLE(icon), GTK_ACCESSIBLE_PROPERTY_LABEL, accessibilityLabel.c_str(), -1);
  return icon;
}

}  // namespace

GtkWidget* makeHomeSystemPermissionGate(const HomeSystemPermissionGate& gate, WayfernLanguage language) {
  GtkWidget* panel = homeGatePanel();

  GtkWidget* header = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  GtkWidget* icon = nullptr;
  if (gate.usesScreenCaptureIcon) {
    icon = makeHomeScreenCapturePermissionIcon(40);
  } else {
    icon = HomeStyle::withClass(homeSymbol(gate.systemImage, 18), "home-gate-symbol");
    gtk_widget_set_halign(icon, GTK_ALIGN_CENTER);
  }
  gtk_box_append(GTK_BOX(header), icon);
  gtk_box_append(GTK_BOX(header), homeGateCentredLabel(homeWindowText(gate.title, language), "home-gate-title"));
  gtk_box_append(GTK_BOX(header), homeGateCentredLabel(homeWindowText(gate.purpose, language), "home-gate-purpose"));
  gtk_box_append(GTK_BOX(panel), header);

  const std::string dragDetail = homeWindowText(gate.dragDetail, language);
  GtkWidget* dragRow = HomeStyle::withClass(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 16), "home-drag-row");
  gtk_box_append(GTK_BOX(dragRow), homeDraggableApplicationIcon(gate.applicationIcon, dragDetail,
                                                                homeWindowText(gate.dragAccessibilityLabel, language)));
  GtkWidget* dragTexts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  gtk_widget_set_valign(dragTexts, GTK_ALIGN_CENTER);
  gtk_widget_set_hexpand(dragTexts, TRUE);
  gtk_box_append(GTK_BOX(dragTexts), HomeStyle::label(homeWindowText(gate.dragTitle, language), "home-drag-title"));
  gtk_box_append(GTK_BOX(dragTexts), HomeStyle::label(dragDetail, "home-detail"));
  gtk_box_append(GTK_BOX(dragRow), dragTexts);
  gtk_box_append(GTK_BOX(panel), dragRow);

  if (gate.postAuthorizationNote) {
    GtkWidget* note = HomeStyle::withClass(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6), "home-gate-note");
    gtk_box_append(GTK_BOX(note), homeSymbol("arrow.clockwise.circle", 12));
    GtkWidget* noteText = HomeStyle::label(homeWindowText(*gate.postAuthorizationNote, language), "home-detail");
    gtk_widget_set_hexpand(noteText, TRUE);
    gtk_box_append(GTK_BOX(note), noteText);
    gtk_box_append(GTK_BOX(panel), note);
  }
  if (gate.requestFailure) {
    gtk_box_append(GTK_BOX(panel),
                   homeGateCentredLabel(homeWindowText(gate.openSettingsFailure, language), "home-gate-failure"));
  }

  GtkWidget* cancel = homeGateButton(homeWindowText("home.permissionGate.cancel", language), "home-gate-secondary", gate.cancel);
  GtkWidget* authorize =
      homeGateButton(homeWindowText("home.permissionGate.authorize", language), "home-gate-primary", gate.authorize);
  gtk_box_append(GTK_BOX(panel), homeGateButtons(cancel, authorize));
  return homeGateFrame(panel, cancel, authorize);
}

GtkWidget* makeHomeAccessibilityPermissionSuccess(const HomeAccessibilityPermissionGate& gate, WayfernLanguage language) {
  GtkWidget* panel = homeGatePanel();
  GtkWidget* header = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  GtkWidget* check = HomeStyle::withClass(homeSymbol("checkmark", 18), "home-gate-success-symbol");
  gtk_widget_set_halign(check, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(header), check);
  gtk_box_append(GTK_BOX(header), homeGateCentredLabel(homeWindowText("home.accessibilityGate.success.title", language),
                                                       "home-gate-title"));
  gtk_box_append(GTK_BOX(panel), header);
  gtk_box_append(GTK_BOX(panel), homeGateCentredLabel(homeWindowText("home.accessibilityGate.nextStep.detail", language),
                                                      "home-gate-next-step"));
  gtk_box_append(GTK_BOX(panel), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL));

  GtkWidget* recommendation = HomeStyle::withClass(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12), "home-drag-row");
  GtkWidget* icon = makeHomeScreenCapturePermissionIcon(32);
  gtk_widget_set_valign(icon, GTK_ALIGN_START);
  gtk_box_append(GTK_BOX(recommendation), icon);
  GtkWidget* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 5);
  gtk_widget_set_hexpand(texts, TRUE);
  const char* const area = gate.screenCaptureGranted ? "home.accessibilityGate.screenCaptureAllowed" : "home.accessibilityGate.recommendation";
  gtk_box_append(GTK_BOX(texts), HomeStyle::label(homeWindowText(std::string(area) + ".title", language), "home-drag-title"));
  gtk_box_append(GTK_BOX(texts), HomeStyle::label(homeWindowText(std::string(area) + ".detail", language), "home-detail"));
  gtk_box_append(GTK_BOX(recommendation), texts);
  gtk_box_append(GTK_BOX(panel), recommendation);

  if (gate.screenCaptureGranted) {
    GtkWidget* done = homeGateButton(homeWindowText("home.accessibilityGate.screenCaptureAllowed.continue", language),
                                     "home-gate-primary", gate.finish);
    gtk_box_append(GTK_BOX(panel), done);
    return homeGateFrame(panel, done, done);
  }
  GtkWidget* notNow = homeGateButton(homeWindowText("home.accessibilityGate.recommendation.notNow", language),
                                     "home-gate-secondary", gate.continueWithoutScreenCapture);
  GtkWidget* allow = homeGateButton(homeWindowText("home.accessibilityGate.recommendation.allow", language),
                                    "home-gate-primary", gate.requestScreenCapture);
  gtk_box_append(GTK_BOX(panel), homeGateButtons(notNow, allow));
  return homeGateFrame(panel, notNow, allow);
}

GtkWidget* makeHomeAccessibilityPermissionGate(const HomeAccessibilityPermissionGate& gate, WayfernLanguage language) {
  if (gate.isGranted) {
    return makeHomeAccessibilityPermissionSuccess(gate, language);
  }
  return makeHomeSystemPermissionGate(
      {"accessibility", false, "home.accessibilityGate.title", "home.accessibilityGate.purpose",
       "home.accessibilityGate.drag.title", "home.accessibilityGate.drag.detail",
       "home.accessibilityGate.drag.accessibilityLabel", "home.accessibilityGate.openSettingsFailure",
       gate.applicationIcon, gate.requestFailure, std::nullopt, gate.cancel, gate.authorize},
      language);
}

GtkWidget* makeHomeScreenCapturePermissionGate(const HomeScreenCapturePermissionGate& gate, WayfernLanguage language) {
  return makeHomeSystemPermissionGate(
      {"rectangle.inset.filled", true, "home.screenCaptureGate.title", "home.screenCaptureGate.purpose",
       "home.screenCaptureGate.drag.title", "home.screenCaptureGate.drag.detail",
       "home.screenCaptureGate.drag.accessibilityLabel", "home.screenCaptureGate.openSettingsFailure",
       gate.applicationIcon, gate.requestFailure, std::string("home.screenCaptureGate.restartRequired"), gate.cancel,
       gate.authorize},
      language);
}

}  // namespace wayfern
