#include "app/feedback_telemetry/updates/progress_window/update_progress_window.hpp"

#include <gtk/gtk.h>
#include <fmt/format.h>

#include <utility>

namespace wayfern {
namespace {

constexpr const char* kTitle = "Updating Corvane Talvo";
// Long enough to read that the application restarts, short enough not to wait on it.
constexpr unsigned kRestartNoticeMilliseconds = 800;

std::string megabytes(std::uint64_t bytes) { return fmt::format("{:.1f} MB", static_cast<double>(bytes) / 1e6); }

}  // namespace

UpdateProgressWindow::UpdateProgressWindow() = default;

UpdateProgressWindow::~UpdateProgressWindow() {
  if (restartDelay_) g_source_remove(restartDelay_);
  if (window_) gtk_window_destroy(GTK_WINDOW(window_));
}

void UpdateProgressWindow::ensureWindow() {
  if (window_) return;
  window_ = gtk_window_new();
  gtk_window_set_title(GTK_WINDOW(window_), kTitle);
  gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window_), 380, -1);
  // Closing it hides it: a download goes on. An error or notice it holds counts as read, as OK does, so
  // the session is never left waiting on a window that is gone.
  gtk_window_set_hide_on_close(GTK_WINDOW(window_), TRUE);
  g_signal_connect(window_, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer data) -> gboolean {
                     auto* self = static_cast<UpdateProgressWindow*>(data);
                     if (auto acknowledge = std::exchange(self->acknowledgement_, nullptr)) acknowledge();
                     return FALSE;
                   }),
                   this);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 10);
  for (auto* margin : {gtk_widget_set_margin_start, gtk_widget_set_margin_end, gtk_widget_set_margin_top,
                       gtk_widget_set_margin_bottom})
    margin(column, 18);
  status_ = gtk_label_new(nullptr);
  gtk_label_set_xalign(GTK_LABEL(status_), 0);
  gtk_widget_add_css_class(status_, "heading");
  progress_ = gtk_progress_bar_new();
  detail_ = gtk_label_new(nullptr);
  gtk_label_set_xalign(GTK_LABEL(detail_), 0);
  gtk_label_set_wrap(GTK_LABEL(detail_), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(detail_), 48);
  gtk_widget_add_css_class(detail_, "dim-label");
  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_halign(buttons, GTK_ALIGN_END);
  cancel_ = gtk_button_new_with_label("Cancel");
  ok_ = gtk_button_new_with_label("OK");
  g_signal_connect(cancel_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                     auto* self = static_cast<UpdateProgressWindow*>(data);
                     gtk_widget_set_sensitive(self->cancel_, FALSE);
                     if (auto cancel = std::exchange(self->cancelAction_, nullptr)) cancel();
                   }),
                   this);
  g_signal_connect(ok_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                     auto* self = static_cast<UpdateProgressWindow*>(data);
                     gtk_widget_set_visible(self->window_, FALSE);
                     if (auto acknowledge = std::exchange(self->acknowledgement_, nullptr)) acknowledge();
                   }),
                   this);
  gtk_box_append(GTK_BOX(buttons), cancel_);
  gtk_box_append(GTK_BOX(buttons), ok_);
  for (GtkWidget* child : {status_, progress_, detail_, buttons}) gtk_box_append(GTK_BOX(column), child);
  gtk_window_set_child(GTK_WINDOW(window_), column);
}

void UpdateProgressWindow::present(const std::string& status, const std::string& detail) {
  ensureWindow();
  gtk_label_set_text(GTK_LABEL(status_), status.c_str());
  gtk_label_set_text(GTK_LABEL(detail_), detail.c_str());
  gtk_widget_set_visible(detail_, !detail.empty());
  gtk_widget_set_visible(progress_, TRUE);
  gtk_widget_set_visible(cancel_, cancelAction_ != nullptr);
  gtk_widget_set_sensitive(cancel_, TRUE);
  gtk_widget_set_visible(ok_, acknowledgement_ != nullptr);
  gtk_window_present(GTK_WINDOW(window_));
}

void UpdateProgressWindow::offerCancel(std::function<void()> cancel) {
  cancelAction_ = std::move(cancel);
  acknowledgement_ = nullptr;
}

void UpdateProgressWindow::showUserInitiatedUpdateCheck(std::function<void()> cancel) {
  offerCancel(std::move(cancel));
  present("Checking for the update…", "");
  gtk_progress_bar_pulse(GTK_PROGRESS_BAR(progress_));
}

void UpdateProgressWindow::showDownloadInitiated(std::function<void()> cancel) {
  offerCancel(std::move(cancel));
  present("Downloading the update…", "");
  showReceived();
}

void UpdateProgressWindow::showDownloadDidReceiveExpectedContentLength(std::uint64_t bytes) {
  expectedBytes_ = bytes;
  receivedBytes_ = 0;
  if (window_) showReceived();
}

void UpdateProgressWindow::showDownloadDidReceiveData(std::uint64_t bytes) {
  receivedBytes_ += bytes;
  if (window_) showReceived();
}

void UpdateProgressWindow::showReceived() {
  const double fraction =
      expectedBytes_ ? std::min(1.0, static_cast<double>(receivedBytes_) / static_cast<double>(expectedBytes_)) : 0;
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress_), fraction);
  const std::string detail = expectedBytes_ ? megabytes(receivedBytes_) + " of " + megabytes(expectedBytes_) : "";
  gtk_label_set_text(GTK_LABEL(detail_), detail.c_str());
  gtk_widget_set_visible(detail_, !detail.empty());
}

void UpdateProgressWindow::showDownloadDidStartExtractingUpdate() {
  offerCancel(nullptr);
  present("Preparing the update…", "");
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress_), 0);
}

void UpdateProgressWindow::showExtractionReceivedProgress(double fraction) {
  if (window_) gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress_), fraction);
}

void UpdateProgressWindow::showInstallingUpdate(bool) {
  offerCancel(nullptr);
  present("Installing the update…", "");
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress_), 1);
}

void UpdateProgressWindow::showUpdateInstalledAndRelaunched(bool relaunched, std::function<void()> acknowledge) {
  offerCancel(nullptr);
  present(relaunched ? "The update is installed. Corvane Talvo restarts now." : "The update is installed.", "");
  if (restartDelay_) g_source_remove(restartDelay_);
  acknowledgement_ = std::move(acknowledge);
  gtk_widget_set_visible(ok_, FALSE);
  restartDelay_ = g_timeout_add(kRestartNoticeMilliseconds, +[](gpointer data) -> gboolean {
    auto* self = static_cast<UpdateProgressWindow*>(data);
    self->restartDelay_ = 0;
    if (auto restart = std::exchange(self->acknowledgement_, nullptr)) restart();
    return G_SOURCE_REMOVE;
  }, this);
}

void UpdateProgressWindow::showUpdaterError(const UpdateEngineError& error, std::function<void()> acknowledge) {
  cancelAction_ = nullptr;
  acknowledgement_ = std::move(acknowledge);
  present("The update could not be installed.", error.message);
  gtk_widget_set_visible(progress_, FALSE);
}

void UpdateProgressWindow::dismissUpdateInstallation() {
  cancelAction_ = nullptr;
  acknowledgement_ = nullptr;
  expectedBytes_ = receivedBytes_ = 0;
  if (window_) gtk_widget_set_visible(window_, FALSE);
}

std::string UpdateProgressWindow::status() const { return window_ ? gtk_label_get_text(GTK_LABEL(status_)) : ""; }
std::string UpdateProgressWindow::detail() const { return window_ ? gtk_label_get_text(GTK_LABEL(detail_)) : ""; }
double UpdateProgressWindow::fraction() const {
  return window_ ? gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(progress_)) : 0;
}

}  // namespace wayfern
