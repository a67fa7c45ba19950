#include "app/conversation/recovery_view/agent_runtime_recovery_view.hpp"

#include <gtk/gtk.h>

#include <boost/asio/co_spawn.hpp>

#include <mutex>

#include "app/agent_runtime/bus/agent_runtime_bus_work_availability.hpp"
#include "app/shared_ui/style/warning_banner_style.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "platform/main_loop/main_context.hpp"

namespace wayfern {

// The observation's subscription, shared with its task: finishing the stream ends the task (any thread).
struct AgentRuntimeRecoveryView::Shared {
  std::mutex mutex;
  bool stopped = false;
  std::shared_ptr<AgentRuntimeWorkAvailabilityStream> updates;

  void stop() {
    std::lock_guard lock(mutex);
    stopped = true;
    if (updates) updates->finish();
  }
};

namespace {

// The bus's availability stream, each value handed to `deliver` on the main context.
template <typename Subscription>
boost::asio::awaitable<void> followRecoveryAvailability(std::shared_ptr<AgentRuntimeBusWorkAvailability> bus,
                                                        std::shared_ptr<Subscription> subscription,
                                                        std::function<void(AgentRuntimeWorkAvailability)> deliver) {
  const auto updates = co_await bus->workAvailabilityUpdates();
  {
    std::lock_guard lock(subscription->mutex);
    if (subscription->stopped) co_return;
    subscription->updates = updates;
  }
  while (auto value = co_await updates->next()) {
    platform::runOnMainContext([deliver, value = *value] { deliver(value); });
  }
}

// The retry's decision on the bus's side: nothing to do while it takes work, else the recovery handler.
boost::asio::awaitable<bool> recoverAgentRuntime(std::shared_ptr<AgentRuntimeBusWorkAvailability> bus,
                                                 AgentRuntimeRecoveryView::RecoveryRequestHandlerSource source) {
  const auto updates = co_await bus->workAvailabilityUpdates();
  const auto current = co_await updates->next();
  if (current && current->kind() == AgentRuntimeWorkAvailability::Case::available) co_return true;
  // Not a conditional expression: g++ 12 destroys the result of a co_await inside one twice.
  AgentRuntimeRecoveryView::RecoveryRequestHandler handler;
  if (source) handler = co_await source();
  if (!handler) co_return false;
  co_await handler();
  co_return true;
}

}  // namespace

AgentRuntimeRecoveryView::AgentRuntimeRecoveryView(AgentRuntimeService runtime, boost::asio::any_io_executor executor,
                                                   RecoveryRequestHandlerSource recoveryHandler,
                                                   std::optional<AgentRuntimeWorkAvailability> availability)
    : runtime_(std::move(runtime)),
      executor_(std::move(executor)),
      recoveryHandler_(std::move(recoveryHandler)),
      availability_(std::move(availability)) {
  root_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  g_object_ref_sink(root_);
  installWarningBannerStyle();
  gtk_widget_add_css_class(root_, "agent-runtime-recovery-banner");
  gtk_widget_set_hexpand(root_, TRUE);
  GtkWidget* icon = gtk_image_new_from_icon_name("dialog-warning-symbolic");
  message_ = gtk_label_new("");
  gtk_label_set_wrap(GTK_LABEL(message_), TRUE);
  gtk_label_set_xalign(GTK_LABEL(message_), 0);
  gtk_widget_set_hexpand(message_, TRUE);
  retryButton_ = gtk_button_new_with_label(agentRuntimeRecoveryText("common.retry", language_).c_str());
  gtk_widget_set_valign(retryButton_, GTK_ALIGN_CENTER);
  g_signal_connect(retryButton_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                     static_cast<AgentRuntimeRecoveryView*>(data)->retry();
                   }),
                   this);
  for (GtkWidget* part : {icon, message_, retryButton_}) gtk_box_append(GTK_BOX(root_), part);
  // The observation runs while the banner is on screen.
  g_signal_connect(root_, "realize", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     static_cast<AgentRuntimeRecoveryView*>(data)->startObservation();
                   }),
                   this);
  g_signal_connect(root_, "unrealize", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     static_cast<AgentRuntimeRecoveryView*>(data)->stopObservation();
                   }),
                   this);
  show();
}

AgentRuntimeRecoveryView::~AgentRuntimeRecoveryView() {
  alive_.reset();
  stopObservation();
  g_signal_handlers_disconnect_by_data(root_, this);
  g_signal_handlers_disconnect_by_data(retryButton_, this);
  g_object_unref(root_);
}

std::optional<AgentRuntimeRecoveryBanner> AgentRuntimeRecoveryView::banner() const {
  return agentRuntimeRecoveryBanner(runtime_.bus() != nullptr, availability_);
}

void AgentRuntimeRecoveryView::show() {
  const auto shown = banner();
  // Hidden, the banner still follows the bus: realized but drawn at no size.
  gtk_widget_set_opacity(root_, shown ? 1.0 : 0.0);
  gtk_widget_set_can_target(root_, shown.has_value());
  for (GtkWidget* child = gtk_widget_get_first_child(root_); child; child = gtk_widget_get_next_sibling(child)) {
    gtk_widget_set_visible(child, shown.has_value());
  }
  gtk_widget_remove_css_class(root_, "agent-runtime-recovery-banner");
  if (!shown) return;
  gtk_widget_add_css_class(root_, "agent-runtime-recovery-banner");
  gtk_label_set_text(GTK_LABEL(message_), agentRuntimeRecoveryText(shown->messageKey, language_).c_str());
  gtk_widget_set_visible(retryButton_, shown->offersRetry);
  gtk_widget_set_sensitive(retryButton_, !isRetrying_);
}

void AgentRuntimeRecoveryView::setLanguage(WayfernLanguage language) {
  if (language == language_) return;
  language_ = language;
  gtk_button_set_label(GTK_BUTTON(retryButton_), agentRuntimeRecoveryText("common.retry", language_).c_str());
  show();
}

void AgentRuntimeRecoveryView::startObservation() {
  const auto bus = busInterfaceOf<AgentRuntimeBusWorkAvailability>(runtime_.bus());
  if (!bus || observation_) return;
  observation_ = std::make_shared<Shared>();
  auto deliver = [alive = std::weak_ptr<bool>(alive_), this](AgentRuntimeWorkAvailability value) {
    if (!alive.lock() || !observation_) return;
    availability_ = std::move(value);
    show();
  };
  foundation::spawnTask(executor_, followRecoveryAvailability(bus, observation_, std::move(deliver)),
                        "recovery availability observation");
}

void AgentRuntimeRecoveryView::stopObservation() {
  if (!observation_) return;
  observation_->stop();
  observation_.reset();
}

void AgentRuntimeRecoveryView::retry() {
  const auto bus = busInterfaceOf<AgentRuntimeBusWorkAvailability>(runtime_.bus());
  if (!bus || isRetrying_) return;
  isRetrying_ = true;
  show();
  boost::asio::co_spawn(executor_, recoverAgentRuntime(bus, recoveryHandler_),
                        [alive = std::weak_ptr<bool>(alive_), this](std::exception_ptr error, bool recovered) {
                          platform::runOnMainContext([alive, this, ok = recovered && !error] {
                            if (!alive.lock()) return;
                            // A successful recovery reaches the banner through the observation.
                            if (!ok) availability_ = AgentRuntimeWorkAvailability::failed(VadedAppServerFailure::notRunning());
                            isRetrying_ = false;
                            show();
                          });
                        });
}

}  // namespace wayfern
