#include "app/home/window/home_view.hpp"

#include <gtk/gtk.h>

#include <cmath>
#include <string>
#include <utility>

#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "app/shared_ui/style/gtk_system_colors.hpp"
#include "app/home/widgets/home_artwork.hpp"
#include "app/home/widgets/home_mascot_gallery.hpp"
#include "app/home/widgets/home_permission_gate_views.hpp"
#include "app/home/widgets/home_style.hpp"
#include "app/home/widgets/home_window_language.hpp"
#include "app/home/widgets/home_window_text.hpp"
#include "app/shared_ui/toolkit_part_names/toolkit_part_names.hpp"

namespace wayfern {

namespace {

bool homeEitherPermissionMissing(const SystemPermissionSnapshot& snapshot) {
  return snapshot.accessibility == SystemPermissionAuthorization::notGranted ||
         snapshot.screenCapture == SystemPermissionAuthorization::notGranted;
}

// A part kept across rebuilds leaves its old parent first.
void homeAppendPart(GtkWidget* box, GtkWidget* part) {
  if (!part) return;
  if (gtk_widget_get_parent(part)) gtk_box_remove(GTK_BOX(gtk_widget_get_parent(part)), part);
  gtk_box_append(GTK_BOX(box), part);
}

bool homeLayoutIsRightToLeft(WayfernLanguage language) {
  return language == WayfernLanguage::arabic || language == WayfernLanguage::hebrew;
}

}  // namespace

std::size_t visibleRecentThreadCount(std::size_t available, const SystemPermissionSnapshot& snapshot) {
  return std::min<std::size_t>(available, homeEitherPermissionMissing(snapshot) ? 3 : 6);
}

std::vector<std::string> homeRuntimeWarningKeys(const HomeViewState& state) {
  std::vector<std::string> keys;
  if (state.mascotPresentationFailed) keys.emplace_back("home.warning.windowAttachment");
  if (state.modelCatalogLoadFailed) keys.emplace_back("home.warning.cloud");
  return keys;
}

bool showsRecentSection(const HomeViewState& state, const SystemPermissionSnapshot& snapshot) {
  if (visibleRecentThreadCount(state.recentThreadCount, snapshot) > 0) return true;
  switch (state.runtimeLaunchPhase) {
    case HomeRuntimeLaunchPhase::unavailable:
    case HomeRuntimeLaunchPhase::failed:
    case HomeRuntimeLaunchPhase::stopped:
      return false;
    default:
      return true;
  }
}

std::optional<std::string> homeCompanionOpenNotice(std::optional<HomeCompanionOpenRefusal> refusal, WayfernLanguage language) {
  if (!refusal) return std::nullopt;
  using Reason = HomeCompanionOpenRefusal::Reason;
  switch (refusal->reason) {
    case Reason::noWindowBeside: return homeWindowText("home.open.noWindow", language);
    case Reason::windowTooNarrow:
      return homeWindowFormat("home.open.windowTooNarrow",
                              std::to_string(static_cast<long long>(std::ceil(refusal->minimumWidth))), language);
    case Reason::windowOutsideDisplays: return homeWindowText("home.open.windowOffScreen", language);
    case Reason::windowWithoutControls: return homeWindowText("home.open.windowWithoutControls", language);
    case Reason::windowUnreadable: return homeWindowText("home.open.windowUnreadable", language);
    case Reason::openingFailed: break;
  }
  return homeWindowText("home.open.failed", language);
}

bool isOpenEnabled(const HomeViewState& state, const SystemPermissionSnapshot& snapshot) {
  return snapshot.accessibility == SystemPermissionAuthorization::notGranted || state.hasHomeCompanionOpenController;
}

HomeView::HomeView(HomePermissionGates& gates, const HomePermissionModel& permissions, HomeViewActions actions,
                   HomeViewParts parts)
    : gates_(gates), permissions_(permissions), actions_(std::move(actions)), parts_(parts) {
  for (GtkWidget* part : {parts_.accountControls, parts_.recoveryView, parts_.recentSection}) {
    if (part) g_object_ref_sink(part);
  }
  HomeStyle::apply();
  root_ = static_cast<GtkWidget*>(g_object_new(GTK_TYPE_OVERLAY, "accessible-role", GTK_ACCESSIBLE_ROLE_GENERIC, nullptr));
  g_object_ref_sink(root_);
  gtk_widget_set_size_request(root_, 760, 680);
  background_ = makeHomeBackground();
  gtk_overlay_set_child(GTK_OVERLAY(root_), background_);

  content_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_overlay_add_overlay(GTK_OVERLAY(root_), content_);
  if (parts_.accountControls) {
    gtk_widget_set_halign(parts_.accountControls, GTK_ALIGN_END);
    gtk_widget_set_valign(parts_.accountControls, GTK_ALIGN_START);
    gtk_overlay_add_overlay(GTK_OVERLAY(root_), parts_.accountControls);
  }
  gateLayer_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_can_target(gateLayer_, FALSE);
  gtk_overlay_add_overlay(GTK_OVERLAY(root_), gateLayer_);

  gatesObserver_ = gates_.addObserver([this] { rebuild(); });
  if (parts_.mascotPicker) {
    parts_.mascotPicker->setObserver([this] {
      rebuild();
      followGalleryPresentation();
    });
  }
  rebuild();
}

HomeView::~HomeView() {
  gates_.removeObserver(gatesObserver_);
  if (parts_.mascotPicker) parts_.mascotPicker->setObserver({});
  if (galleryWindow_) {
    g_signal_handlers_disconnect_by_data(galleryWindow_, this);
    gtk_window_destroy(galleryWindow_);
  }
  g_object_unref(root_);
  for (GtkWidget* part : {parts_.accountControls, parts_.recoveryView, parts_.recentSection}) {
    if (part) g_object_unref(part);
  }
}

void HomeView::setState(HomeViewState state) {
  state_ = std::move(state);
  rebuild();
}

WayfernLanguage HomeView::language() const { return homeWindowLanguage(state_.language); }

void HomeView::openShortcutSettings() const {
  logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::shortcutSettingsOpenClicked,
                          CorvaneTalvoTelemetrySurface::home);
  if (actions_.openShortcutSettings) actions_.openShortcutSettings();
}

void HomeView::rebuild() {
  const WayfernLanguage language = this->language();
  gtk_widget_set_direction(root_, homeLayoutIsRightToLeft(language) ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);
  gtk_widget_set_default_direction(homeLayoutIsRightToLeft(language) ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);
  const SystemPermissionSnapshot& snapshot = permissions_.permissionState().snapshot;

  // Parts of other areas are kept: take them out of the old tree before it goes.
  for (GtkWidget* part : {parts_.recoveryView, parts_.recentSection}) {
    if (part && gtk_widget_get_parent(part)) gtk_box_remove(GTK_BOX(gtk_widget_get_parent(part)), part);
  }
  while (GtkWidget* child = gtk_widget_get_first_child(content_)) gtk_box_remove(GTK_BOX(content_), child);
  column_ = nullptr;

  if (state_.isLaunching) {
    GtkWidget* launching = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_widget_set_halign(launching, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(launching, GTK_ALIGN_CENTER);
    gtk_widget_set_vexpand(launching, TRUE);
    GtkWidget* spinner = gtk_spinner_new();
    gtk_spinner_start(GTK_SPINNER(spinner));
    // The words beside it say what is loading.
    gtk_accessible_update_state(GTK_ACCESSIBLE(spinner), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
    gtk_box_append(GTK_BOX(launching), spinner);
    gtk_box_append(GTK_BOX(launching), HomeStyle::label(homeWindowText("app.launching", language), "home-detail"));
    gtk_box_append(GTK_BOX(content_), launching);
  } else {
    GtkWidget* scrolled = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scrolled), TRUE);
    nameScrolledWindowParts(scrolled, homeWindowText("home.page.accessibilityLabel", language));
    gtk_widget_set_vexpand(scrolled, TRUE);
    column_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 28);
    gtk_widget_set_size_request(column_, 700, -1);
    gtk_widget_set_halign(column_, GTK_ALIGN_CENTER);
    gtk_widget_set_margin_top(column_, 32);
    gtk_widget_set_margin_bottom(column_, 20);
    homeAppendPart(column_, parts_.recoveryView);
    for (const std::string& key : homeRuntimeWarningKeys(state_)) {
      gtk_box_append(GTK_BOX(column_), makeHomeRuntimeWarning(homeWindowText(key, language)));
    }
    const std::string brandIcon =
        state_.resourcesDirectory.empty() ? std::string() : state_.resourcesDirectory + "/Icons/HomeBrandIcon.svg";
    gtk_box_append(GTK_BOX(column_), makeHomeHeroView({brandIcon, isOpenEnabled(state_, snapshot), state_.shortcutTitle,
                                                       actions_.openWayfern, [this] { openShortcutSettings(); },
                                                       homeCompanionOpenNotice(state_.companionOpenRefusal, language)},
                                                      language));
    GtkWidget* sections = gtk_box_new(GTK_ORIENTATION_VERTICAL, 20);
    if (homeEitherPermissionMissing(snapshot)) {
      gtk_box_append(GTK_BOX(sections),
                     makeHomePermissionSection({snapshot, [this] { gates_.requestAccessibility(); },
                                                [this] { gates_.requestScreenCaptureFromCard(); }},
                                               language));
    }
    if (parts_.mascotPicker) gtk_box_append(GTK_BOX(sections), makePetPicker());
    if (showsRecentSection(state_, snapshot)) homeAppendPart(sections, parts_.recentSection);
    gtk_box_append(GTK_BOX(column_), sections);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), column_);
    gtk_box_append(GTK_BOX(content_), scrolled);
  }
  rebuildGate();
}

namespace {

std::string homeMascotAssetDirectory(const HomeViewState& state) {
  return state.resourcesDirectory.empty() ? std::string() : state.resourcesDirectory + "/Images";
}

}  // namespace

GtkWidget* HomeView::makePetPicker() {
  HomeMascotPickerModel& picker = *parts_.mascotPicker;
  const bool visible = state_.isMascotVisible;
  return makeHomePetPickerSection(
      {homeMascotAssetDirectory(state_), picker.choice().homeRow(), picker.choice().selection(), visible,
       state_.isMascotVisibilitySaving, picker.isVisibilityHintVisible(),
       [&picker](const std::string& appearance) { picker.pick(appearance, HomeMascotPickerModel::Source::quickPicker); },
       [&picker, visible] { picker.toggleVisibility(visible); }, [&picker] { picker.openGallery(); },
       [&picker](bool hovered) { picker.setVisibilityHovered(hovered); }},
      language());
}

void HomeView::followGalleryPresentation() {
  HomeMascotPickerModel& picker = *parts_.mascotPicker;
  if (!picker.isGalleryPresented()) {
    if (galleryWindow_) {
      GtkWindow* window = std::exchange(galleryWindow_, nullptr);
      g_signal_handlers_disconnect_by_data(window, this);
      gtk_window_destroy(window);
    }
    return;
  }
  const HomeMascotGallery gallery{
      homeMascotAssetDirectory(state_), picker.choice().appearances(), picker.choice().selection(), 7,
      [&picker](const std::string& appearance) { picker.pick(appearance, HomeMascotPickerModel::Source::gallery); },
      [&picker] { picker.closeGallery(); }, [&picker] { picker.confirmGallery(); }};
  if (galleryWindow_) {
    // The sheet stays; its tiles follow the selection.
    gtk_window_set_child(galleryWindow_,
                         makeHomeMascotGalleryContent(gallery, language()));
    return;
  }
  galleryWindow_ = presentHomeMascotGallery(GTK_WINDOW(gtk_widget_get_root(root_)), gallery, language());
  // Closed another way (the window manager): the sheet has no dismiss handler, so nothing is logged.
  g_signal_connect_swapped(galleryWindow_, "destroy", G_CALLBACK(+[](HomeView* self) {
                             self->galleryWindow_ = nullptr;
                             self->parts_.mascotPicker->galleryDismissed();
                           }),
                           this);
}

GtkWidget* HomeView::gateIcon() {
  if (!gateIcon_) {
    gateIcon_ = std::make_unique<ApplicationIconDragView>(state_.applicationURL, std::string());
  } else {
    gateIcon_->update(state_.applicationURL);
  }
  return gateIcon_->widget();
}

void HomeView::rebuildGate() {
  while (GtkWidget* child = gtk_widget_get_first_child(gateLayer_)) gtk_box_remove(GTK_BOX(gateLayer_), child);
  const HomePermissionState& permissions = permissions_.permissionState();
  GtkWidget* gate = nullptr;
  switch (gates_.gate()) {
    case HomePermissionGates::Gate::none:
      break;
    case HomePermissionGates::Gate::accessibility:
      gate = makeHomeAccessibilityPermissionGate(
          {gateIcon(), permissions.requestFailure,
           permissions.snapshot.accessibility == SystemPermissionAuthorization::granted,
           permissions.snapshot.screenCapture == SystemPermissionAuthorization::granted,
           [this] { gates_.cancelAccessibilityGate(); }, [this] { gates_.authorizeAccessibility(); },
           [this] { gates_.continueWithoutScreenCapture(); }, [this] { gates_.requestScreenCaptureAfterAccessibility(); },
           [this] { gates_.finishAccessibilityGate(); }},
          language());
      break;
    case HomePermissionGates::Gate::screenCapture:
      gate = makeHomeScreenCapturePermissionGate({gateIcon(), permissions.requestFailure,
                                                  [this] { gates_.cancelScreenCaptureGate(); },
                                                  [this] { gates_.authorizeScreenCapture(); }},
                                                 language());
      break;
  }
  gtk_widget_set_can_target(gateLayer_, gate != nullptr);
  if (gate) {
    gtk_widget_set_vexpand(gate, TRUE);
    gtk_box_append(GTK_BOX(gateLayer_), gate);
  }
}

}  // namespace wayfern
