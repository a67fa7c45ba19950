#include "app/home/toolbar/home_sign_in_failure_sheet.hpp"

#include <gtk/gtk.h>

#include "app/home/account/home_account_text.hpp"
#include "app/shared_ui/toolkit_part_names/toolkit_part_names.hpp"

namespace wayfern {

namespace {

constexpr int kSheetWidth = 420;
constexpr int kSheetInset = 24;
constexpr int kSheetSpacing = 20;
constexpr int kDiagnosticsHeight = 140;

HomeSignInFailureSheet* sheetOf(gpointer data) { return static_cast<HomeSignInFailureSheet*>(data); }

GtkWidget* sheetLabel(const std::string& text, const char* cssClass) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  // A wrapping label asks for no width of its own: the sheet's fixed width decides where lines break.
  gtk_label_set_max_width_chars(GTK_LABEL(label), 1);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_widget_set_halign(label, GTK_ALIGN_FILL);
  if (cssClass) gtk_widget_add_css_class(label, cssClass);
  return label;
}

// The sheet's few styles, once per display: the red of a failed copy and the monospaced caption text.
void installSheetStyles(GdkDisplay* display) {
  static constexpr const char* installedKey = "home-sign-in-failure-sheet-styles";
  if (!display || g_object_get_data(G_OBJECT(display), installedKey)) return;
  GtkCssProvider* provider = gtk_css_provider_new();
  const char* css =
      ".home-sign-in-failure-headline { font-weight: 700; font-size: 15px; }"
      ".home-sign-in-failure-copy-failed { color: #d70015; }"
      ".home-sign-in-failure-diagnostics { font-family: monospace; font-size: 11px; }";
  gtk_css_provider_load_from_data(provider, css, -1);
  gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_set_data_full(G_OBJECT(display), installedKey, provider, g_object_unref);
}

}  // namespace

HomeSignInFailureSheet::HomeSignInFailureSheet(GtkWindow* parent, HomeSignInFailureSheetModel model, Actions actions,
                                               WayfernLanguage language)
    : model_(std::move(model)), actions_(std::move(actions)), language_(language) {
  window_ = GTK_WINDOW(gtk_window_new());
  g_object_ref_sink(window_);
  installSheetStyles(gtk_widget_get_display(GTK_WIDGET(window_)));
  gtk_window_set_modal(window_, TRUE);
  if (parent) gtk_window_set_transient_for(window_, parent);
  gtk_window_set_resizable(window_, FALSE);
  gtk_window_set_title(window_, homeAccountText("home.toolbar.signInFailed.title", language_).c_str());

  GtkWidget* stack = gtk_box_new(GTK_ORIENTATION_VERTICAL, kSheetSpacing);
  gtk_widget_set_size_request(stack, kSheetWidth, -1);
  gtk_widget_set_margin_top(stack, kSheetInset);
  gtk_widget_set_margin_bottom(stack, kSheetInset);
  gtk_widget_set_margin_start(stack, kSheetInset);
  gtk_widget_set_margin_end(stack, kSheetInset);
  gtk_widget_set_valign(stack, GTK_ALIGN_START);

  gtk_box_append(GTK_BOX(stack), sheetLabel(homeAccountText("home.toolbar.signInFailed.title", language_),
                                            "home-sign-in-failure-headline"));
  gtk_box_append(GTK_BOX(stack), sheetLabel(homeAccountText("home.toolbar.signInFailed.detail", language_), "dim-label"));

  expander_ = gtk_expander_new(homeAccountText("home.signIn.diagnostics", language_).c_str());
  gtk_expander_set_expanded(GTK_EXPANDER(expander_), model_.diagnosticsExpanded());
  GtkWidget* scroll = gtk_scrolled_window_new();
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  nameScrolledWindowParts(scroll, homeAccountText("home.signIn.diagnostics", language_));
  gtk_widget_set_size_request(scroll, -1, kDiagnosticsHeight);
  gtk_widget_set_margin_top(scroll, 8);
  GtkWidget* diagnosis = sheetLabel(model_.displayText(), "home-sign-in-failure-diagnostics");
  gtk_label_set_selectable(GTK_LABEL(diagnosis), TRUE);
  gtk_label_set_wrap_mode(GTK_LABEL(diagnosis), PANGO_WRAP_WORD_CHAR);
  gtk_widget_set_valign(diagnosis, GTK_ALIGN_START);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroll), diagnosis);
  gtk_expander_set_child(GTK_EXPANDER(expander_), scroll);
  g_signal_connect(expander_, "notify::expanded", G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer data) {
                     sheetOf(data)->model_.setDiagnosticsExpanded(gtk_expander_get_expanded(GTK_EXPANDER(object)));
                   }),
                   this);
  gtk_box_append(GTK_BOX(stack), expander_);

  copyFailedLabel_ = sheetLabel(homeAccountText("home.signIn.copyFailed", language_), "home-sign-in-failure-copy-failed");
  gtk_box_append(GTK_BOX(stack), copyFailedLabel_);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_valign(row, GTK_ALIGN_CENTER);
  copyButton_ = gtk_button_new_with_label("");
  g_signal_connect(copyButton_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) { sheetOf(data)->copyDiagnostics(); }),
                   this);
  reportButton_ = gtk_button_new_with_label(homeAccountText("feedback.reportTitle", language_).c_str());
  g_signal_connect(reportButton_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                     if (sheetOf(data)->actions_.feedback) sheetOf(data)->actions_.feedback();
                   }),
                   this);
  GtkWidget* space = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_hexpand(space, TRUE);
  okButton_ = gtk_button_new_with_label(homeAccountText("common.ok", language_).c_str());
  gtk_widget_add_css_class(okButton_, "suggested-action");
  g_signal_connect(okButton_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                     if (sheetOf(data)->actions_.dismiss) sheetOf(data)->actions_.dismiss();
                   }),
                   this);
  gtk_box_append(GTK_BOX(row), copyButton_);
  gtk_box_append(GTK_BOX(row), reportButton_);
  gtk_box_append(GTK_BOX(row), space);
  gtk_box_append(GTK_BOX(row), okButton_);
  gtk_box_append(GTK_BOX(stack), row);
  gtk_window_set_child(window_, stack);
  gtk_window_set_default_widget(window_, okButton_);

  // Escape is the sheet's exit; the window manager's close asks the same.
  GtkEventController* keys = gtk_event_controller_key_new();
  g_signal_connect(keys, "key-pressed", G_CALLBACK(+[](GtkEventControllerKey*, guint keyval, guint, GdkModifierType,
                                                       gpointer data) -> gboolean {
                     if (keyval != GDK_KEY_Escape) return FALSE;
                     if (sheetOf(data)->actions_.dismiss) sheetOf(data)->actions_.dismiss();
                     return TRUE;
                   }),
                   this);
  gtk_widget_add_controller(GTK_WIDGET(window_), keys);
  g_signal_connect(window_, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer data) -> gboolean {
                     if (sheetOf(data)->actions_.dismiss) sheetOf(data)->actions_.dismiss();
                     return TRUE;  // the owner takes the sheet down
                   }),
                   this);
  showCopyState();
}

HomeSignInFailureSheet::~HomeSignInFailureSheet() {
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(expander_, this);
  g_signal_handlers_disconnect_by_data(copyButton_, this);
  g_signal_handlers_disconnect_by_data(reportButton_, this);
  g_signal_handlers_disconnect_by_data(okButton_, this);
  gtk_window_destroy(window_);
  g_object_unref(window_);
}

void HomeSignInFailureSheet::copyDiagnostics() {
  model_.copyDiagnostics();
  showCopyState();
}

void HomeSignInFailureSheet::showCopyState() {
  gtk_button_set_label(GTK_BUTTON(copyButton_), homeAccountText(model_.copyButtonTitleKey(), language_).c_str());
  gtk_widget_set_visible(copyFailedLabel_, model_.copyState() == HomeSignInFailureSheetModel::CopyState::failed);
}

}  // namespace wayfern
