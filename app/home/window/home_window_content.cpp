#include "app/home/window/home_window_content.hpp"

#include <gtk/gtk.h>

#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"

namespace wayfern {

HomeWindowContent::HomeWindowContent(boost::asio::any_io_executor mainExecutor, foundation::Clock& clock,
                                     HomePermissionStore& permissions, SystemPermissionProbe& probe,
                                     HomeViewActions actions, HomeViewParts parts,
                                     std::optional<HomeRecentConversationsSource> recent)
    : store_(permissions),
      probe_(probe),
      gates_(std::make_unique<HomePermissionGates>(
          HomePermissionGates::Dependencies{std::move(mainExecutor), &store_, &probe_, &clock, {}})) {
  if (recent && recent->model) {
    recent_ = std::make_unique<HomeRecentConversations>(std::move(recent->model), store_, std::move(recent->actions),
                                                        std::move(recent->locale));
    parts.recentSection = recent_->widget();
  }
  view_ = std::make_unique<HomeView>(*gates_, store_, gatedActions(std::move(actions)), parts);
  if (recent_) {
    HomeViewState initial = view_->state();
    initial.recentThreadCount = recent_->threadCount();
    view_->setState(std::move(initial));
    recent_->setThreadCountObserver([this](std::size_t count) {
      HomeViewState state = view_->state();
      state.recentThreadCount = count;
      view_->setState(std::move(state));
    });
  }
}

HomeWindowContent::~HomeWindowContent() {
  if (window_) g_signal_handlers_disconnect_by_data(window_, this);
  store_.setAccessibilityGatePresentationHandler({});
  if (recent_) recent_->setThreadCountObserver({});
  view_.reset();
  recent_.reset();
  gates_.reset();
}

void HomeWindowContent::setAgentRuntimeLaunchState(const AgentRuntimeLaunchState& state) {
  if (recent_) recent_->setLaunchState(state);
}

HomeViewActions HomeWindowContent::gatedActions(HomeViewActions actions) {
  // Opening from the home window needs Accessibility trust: without it the action waits behind the gate.
  actions.openWayfern = [this, open = std::move(actions.openWayfern)] {
    if (store_.permissionState().snapshot.accessibility == SystemPermissionAuthorization::notGranted) {
      store_.recordGatedAction(AccessibilityGatedAction::openFromHome);
    } else if (open) {
      open();
    }
  };
  return actions;
}

void HomeWindowContent::attach(GtkWindow* window) {
  window_ = window;
  // The application model's gated actions bring this window forward to show the gate.
  store_.setAccessibilityGatePresentationHandler([window] {
    gtk_window_unminimize(window);
    gtk_window_present(window);
  });
  g_signal_connect_swapped(window, "map", G_CALLBACK(+[](HomeWindowContent* self) { self->windowMapped(); }), this);
  g_signal_connect(window, "notify::is-active", G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer data) {
                     static_cast<HomeWindowContent*>(data)->activityChanged(gtk_window_is_active(GTK_WINDOW(object)));
                   }),
                   this);
}

void HomeWindowContent::windowMapped() {
  if (hasBeenOnScreen_) return;
  hasBeenOnScreen_ = true;
  logTelemetryScreenView(CorvaneTalvoTelemetryScreen::home, Surface::home);
  // The reading of the moment is published at once; later changes of the bus reach the store directly.
  store_.refreshSystemPermissionSnapshot(probe_.read());
  gates_->start();
}

void HomeWindowContent::activityChanged(bool active) {
  // Coming on screen is not an activation of its own.
  if (!hasBeenOnScreen_ || !active) return;
  gates_->sceneBecameActive();
}

}  // namespace wayfern
