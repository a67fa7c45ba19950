#include "app/shell/application/companion_opening_failure_alert.hpp"

#include <gtk/gtk.h>

#include "app/shell/application/event_log.hpp"

namespace wayfern {

namespace {

template <typename Failure>
void appendCases(std::string& cases, const Failure& failure, int depth) {
  if constexpr (requires { failure.code(); }) {
    if (!cases.empty()) cases += " / ";
    cases += std::string(failure.code());
  }
  if constexpr (requires { failure.payload(); }) {
    if (depth < 3) std::visit([&](const auto& inner) { appendCases(cases, inner, depth + 1); }, failure.payload());
  }
}

// The dialog showing now; null when none.
GtkWidget* shownCompanionFailureAlert = nullptr;

}  // namespace

std::string companionOpeningFailureCases(const CompanionMascotToggleFailure& failure) {
  std::string cases;
  appendCases(cases, failure, 0);
  return cases;
}

void presentCompanionOpeningFailure(const CompanionMascotToggleFailure& failure) {
  using Case = CompanionMascotToggleFailure::Case;
  const std::string cases = companionOpeningFailureCases(failure);
  logApplicationEvent("the companion did not open: " + cases);
  if (failure.kind() == Case::claimLifecycleNotToggleable || failure.kind() == Case::conversationNewTaskBlocked) return;
  if (shownCompanionFailureAlert != nullptr) return;
  // The usual cause: the window's application left the desktop's accessibility, as applications do when
  // the accessibility bus is restarted; this application finds the bus again by itself, they do not.
  const std::string message =
      "Corvane Talvo could not follow the window the mascot is on through the desktop's accessibility.\n\n"
      "If accessibility was turned off or restarted, quit the window's application and open it again, then "
      "click the mascot again. If it keeps happening, report it with Report a Problem in Settings.\n\n"
      "Details: " + cases;
  GtkWidget* alert = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s",
                                            "The companion could not open");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(alert), "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(alert), "Corvane Talvo");
  gtk_dialog_add_button(GTK_DIALOG(alert), "OK", GTK_RESPONSE_OK);
  g_signal_connect(alert, "response", G_CALLBACK(+[](GtkDialog* dialog, int, gpointer) {
                     shownCompanionFailureAlert = nullptr;
                     gtk_window_destroy(GTK_WINDOW(dialog));
                   }),
                   nullptr);
  shownCompanionFailureAlert = alert;
  gtk_window_present(GTK_WINDOW(alert));
}

}  // namespace wayfern
