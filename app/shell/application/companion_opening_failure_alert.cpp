#include "app/shell/application/companion_opening_failure_alert.hpp"

#include "app/shell/application/event_log.hpp"
#include "app/shell/application/shell_text.hpp"

namespace wayfern {

namespace {

template <typename Failure>
void appendCases(std::string& cases, const Failure& failure, int depth, int deepest) {
  if constexpr (requires { failure.code(); }) {
    if (!cases.empty()) cases += " / ";
    cases += std::string(failure.code());
  }
  if constexpr (requires { failure.payload(); }) {
    if (depth < deepest) {
      std::visit([&](const auto& inner) { appendCases(cases, inner, depth + 1, deepest); }, failure.payload());
    }
  }
}

std::string casesOf(const CompanionMascotToggleFailure& failure, int deepest) {
  std::string cases;
  appendCases(cases, failure, 0, deepest);
  return cases;
}

// The text key of what went wrong. The companion's host fails when it cannot follow the window through
// the desktop's accessibility, as after the accessibility bus went away; a mascot target that cannot be
// read means the window is not one the companion sits beside, the usual reason being its width.
std::string adviceKey(const CompanionMascotToggleFailure& failure) {
  using Case = CompanionMascotToggleFailure::Case;
  switch (failure.kind()) {
    case Case::mascotTarget:
      return "companionFailure.windowTooSmall";
    case Case::activation:
      return (" " + casesOf(failure, 8) + " ").contains(" host ") ? "companionFailure.accessibilityLost"
                                                                  : "companionFailure.placement";
    case Case::hostCollection:
      return "companionFailure.placement";
    case Case::registry:
    case Case::bindingStore:
    case Case::recoveryDescriptor:
      return "companionFailure.records";
    default:
      return "companionFailure.other";
  }
}

// The dialog showing now; null when none.
GtkWidget* shownCompanionFailureAlert = nullptr;

}  // namespace

std::string companionOpeningFailureCases(const CompanionMascotToggleFailure& failure) { return casesOf(failure, 3); }

CompanionOpeningFailureWords companionOpeningFailureWords(const CompanionMascotToggleFailure& failure,
                                                          WayfernLanguage language) {
  return {shellText("companionFailure.title", language),
          shellText(adviceKey(failure), language) + "\n\n" + shellText("companionFailure.details", language) + " " +
              companionOpeningFailureCases(failure)};
}

void presentCompanionOpeningFailure(const CompanionMascotToggleFailure& failure, WayfernLanguage language,
                                    GtkWindow* parent) {
  using Case = CompanionMascotToggleFailure::Case;
  // The log names every case down to the innermost, which says what failed; the dialog the first three.
  logApplicationEvent("the companion did not open: " + casesOf(failure, 12));
  if (failure.kind() == Case::claimLifecycleNotToggleable || failure.kind() == Case::conversationNewTaskBlocked) return;
  if (shownCompanionFailureAlert != nullptr) return;
  const CompanionOpeningFailureWords words = companionOpeningFailureWords(failure, language);
  GtkWidget* alert = gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                            GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", words.title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(alert), "%s", words.advice.c_str());
  gtk_window_set_title(GTK_WINDOW(alert), "Corvane Talvo");
  gtk_accessible_update_property(GTK_ACCESSIBLE(alert), GTK_ACCESSIBLE_PROPERTY_LABEL, words.title.c_str(),
                                 GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, words.advice.c_str(), -1);
  gtk_dialog_add_button(GTK_DIALOG(alert), shellText("companionFailure.ok", language).c_str(), GTK_RESPONSE_OK);
  g_signal_connect(alert, "response", G_CALLBACK(+[](GtkDialog* dialog, int, gpointer) {
                     shownCompanionFailureAlert = nullptr;
                     gtk_window_destroy(GTK_WINDOW(dialog));
                   }),
                   nullptr);
  g_signal_connect(alert, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
                     if (shownCompanionFailureAlert == widget) shownCompanionFailureAlert = nullptr;
                   }),
                   nullptr);
  shownCompanionFailureAlert = alert;
  gtk_window_present(GTK_WINDOW(alert));
}

}  // namespace wayfern
