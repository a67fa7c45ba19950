#include "app/settings_window/plugin_detail/settings_plugin_detail_view.hpp"

#include <gtk/gtk.h>

#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "app/settings_window/plugin_management/settings_plugin_management_model.hpp"
#include "app/settings_window/controls/settings_action_button_style.hpp"
#include "app/settings_window/controls/settings_button_click.hpp"
#include "app/settings_window/controls/settings_refresh_button.hpp"
#include "app/settings_window/instructions/settings_confirmation_alert.hpp"
#include "app/settings_window/plugin_detail/settings_plugin_detail_contents_view.hpp"
#include "app/settings_window/plugin_detail/settings_plugin_detail_skeleton_view.hpp"
#include "app/settings_window/plugin_detail/settings_plugin_detail_style_sheet.hpp"
#include "app/settings_window/plugin_detail/settings_plugin_detail_telemetry.hpp"
#include "app/settings_window/plugin_detail/settings_plugin_icon_view.hpp"
#include "app/settings_window/plugin_detail/settings_plugin_mcp_sign_in_row.hpp"
#include "app/settings_window/style/settings_icons.hpp"
#include "app/settings_window/style/settings_string_table.hpp"
#include "app/shared_ui/toolkit_part_names/toolkit_part_names.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {

namespace {

using Presentation = SettingsPluginDetailPresentation;
using Interaction = CorvaneTalvoTelemetryInteraction;

GtkWidget* sheetLabel(const std::string& text, const char* cssClass = nullptr) {
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_label_set_text(GTK_LABEL(label), text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_widget_set_halign(label, GTK_ALIGN_START);
  if (cssClass) gtk_widget_add_css_class(label, cssClass);
  return label;
}

// Takes `child` out of `box`; it goes only once the main loop is idle again: the pointer may rest on it
// (the button that asked for this), and GTK looks at the widget it last crossed when the next pointer
// event comes.
void removeLater(GtkWidget* box, GtkWidget* child) {
  g_object_ref(child);
  gtk_box_remove(GTK_BOX(box), child);
  g_idle_add_full(
      G_PRIORITY_LOW,
      +[](gpointer removed) -> gboolean {
        g_object_unref(removed);
        return G_SOURCE_REMOVE;
      },
      child, nullptr);
}

void clear(GtkWidget* box) {
  while (GtkWidget* child = gtk_widget_get_first_child(box)) removeLater(box, child);
}

// The orange label of the install and sign-in notices: a symbol, then the text.
GtkWidget* orangeNotice(const char* symbol, const std::string& text) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_add_css_class(row, "settings-plugin-detail-notice");
  GtkWidget* image = gtk_image_new_from_icon_name(settingsIconName(symbol));
  gtk_widget_set_valign(image, GTK_ALIGN_START);
  gtk_box_append(GTK_BOX(row), image);
  gtk_box_append(GTK_BOX(row), sheetLabel(text));
  return row;
}

// The message, then the code under a collapsed diagnostics disclosure, selectable.
GtkWidget* failureNotice(const SettingsPluginFailureNotice& notice, WayfernLanguage language) {
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  gtk_box_append(GTK_BOX(column),
                 sheetLabel(settingsText(notice.message, language), "settings-plugin-detail-secondary"));
  GtkWidget* disclosure = gtk_expander_new(settingsText(kHomeSignInDiagnostics, language).c_str());
  GtkWidget* code = sheetLabel(notice.code, "settings-plugin-detail-code");
  gtk_label_set_selectable(GTK_LABEL(code), TRUE);
  gtk_expander_set_child(GTK_EXPANDER(disclosure), code);
  gtk_box_append(GTK_BOX(column), disclosure);
  return column;
}

// Read as `name`, what it scrolls.
GtkWidget* scrollArea(GtkWidget* child, const std::string& name) {
  GtkWidget* scroll = gtk_scrolled_window_new();
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  nameScrolledWindowParts(scroll, name);
  gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scroll), FALSE);
  gtk_widget_set_vexpand(scroll, TRUE);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroll), child);
  return scroll;
}

boost::asio::awaitable<void> installTask(std::shared_ptr<SettingsPluginManagementModel> model,
                                         AgentPluginSummary summary, TelemetryTextParameters attributes,
                                         std::function<void()> dismiss) {
  logTelemetryInteraction(Interaction::pluginInstallClicked, Surface::settings, attributes);
  const bool installed = co_await model->install(summary);
  if (installed && !model->requiresAuthentication(summary)) dismiss();
}

boost::asio::awaitable<void> uninstallTask(std::shared_ptr<SettingsPluginManagementModel> model,
                                           AgentPluginSummary plugin, TelemetryTextParameters attributes,
                                           std::function<void()> dismiss) {
  logTelemetryInteraction(Interaction::pluginUninstallConfirmed, Surface::settings, attributes);
  const bool uninstalled = co_await model->uninstall(plugin);
  if (uninstalled) dismiss();
}

}  // namespace

SettingsPluginDetailView::SettingsPluginDetailView(AgentPluginSummary plugin, Dependencies dependencies)
    : plugin_(std::move(plugin)),
      dependencies_(std::move(dependencies)),
      attributes_(settingsPluginDetailTelemetryAttributes(plugin_)),
      widgets_{.root = gtk_box_new(GTK_ORIENTATION_VERTICAL, spacing)} {
  SettingsPluginDetailStyleSheet::apply();
  g_object_ref_sink(widgets_.root);
  gtk_widget_add_css_class(widgets_.root, "settings-plugin-detail");
  gtk_widget_set_size_request(widgets_.root, width, height);
  widgets_.header = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  widgets_.title = sheetLabel("", "settings-plugin-detail-title");
  gtk_widget_set_valign(widgets_.title, GTK_ALIGN_CENTER);
  gtk_widget_set_hexpand(widgets_.title, TRUE);
  gtk_box_append(GTK_BOX(widgets_.header), widgets_.title);
  widgets_.body = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_vexpand(widgets_.body, TRUE);
  widgets_.notices = gtk_box_new(GTK_ORIENTATION_VERTICAL, spacing);

  GtkWidget* actions = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  GtkWidget* space = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_hexpand(space, TRUE);
  gtk_box_append(GTK_BOX(actions), space);
  widgets_.cancel = SettingsActionButtonStyle::button(settingsText(kCommonCancel, dependencies_.language),
                                                      SettingsActionButtonStyle::Role::standard);
  gtk_widget_set_name(widgets_.cancel, "settingsPluginDetailCancel");
  onSettingsButtonClicked(widgets_.cancel, [this] { cancel(); });
  gtk_box_append(GTK_BOX(actions), widgets_.cancel);
  widgets_.action = gtk_button_new();
  gtk_widget_set_name(widgets_.action, "settingsPluginDetailAction");
  onSettingsButtonClicked(widgets_.action, [this] { act(); });
  gtk_box_append(GTK_BOX(actions), widgets_.action);

  for (GtkWidget* part : {widgets_.header, widgets_.body, widgets_.notices, actions})
    gtk_box_append(GTK_BOX(widgets_.root), part);
  following_.model =
      dependencies_.model->addObserver([this](SettingsPluginManagementModel::Field) { scheduleRender(); });
  following_.handle = dependencies_.model->handle().addObserver([this] { scheduleRender(); });
  render();
}

SettingsPluginDetailView::~SettingsPluginDetailView() {
  *alive_ = false;
  dependencies_.model->removeObserver(following_.model);
  dependencies_.model->handle().removeObserver(following_.handle);
  if (following_.renderSource) g_source_remove(following_.renderSource);
  confirmation_.reset();
  g_object_unref(widgets_.root);
}

std::function<void()> SettingsPluginDetailView::guardedDismiss() const {
  return [alive = std::weak_ptr<bool>(alive_), dismiss = dependencies_.dismiss] {
    if (alive.lock() && dismiss) dismiss();
  };
}

void SettingsPluginDetailView::scheduleRender() {
  // One drawing per main-loop turn, after the model's step has finished (it may change several fields).
  if (following_.renderSource) return;
  following_.renderSource = g_idle_add(
      +[](gpointer self) -> gboolean {
        auto* view = static_cast<SettingsPluginDetailView*>(self);
        view->following_.renderSource = 0;
        view->render();
        return G_SOURCE_REMOVE;
      },
      this);
}

void SettingsPluginDetailView::render() {
  const auto state = settingsPluginDetailModelState(*dependencies_.model, plugin_);
  auto presentation = Presentation::make(state);
  gtk_label_set_text(GTK_LABEL(widgets_.title), presentation.title.c_str());
  rendered_.summary = state.currentSummary;
  if (!rendered_.icon || *rendered_.icon != state.currentSummary.icon) {
    if (icon_) gtk_box_remove(GTK_BOX(widgets_.header), icon_->widget());
    icon_ = std::make_unique<SettingsPluginIconView>(state.currentSummary.icon, iconSize, dependencies_.icons,
                                                     dependencies_.model->mainExecutor());
    gtk_box_prepend(GTK_BOX(widgets_.header), icon_->widget());
    rendered_.icon = state.currentSummary.icon;
  }
  const bool firstRender = !rendered_.once;
  const Presentation previous = std::exchange(rendered_.presentation, std::move(presentation));
  rendered_.once = true;
  if (firstRender || previous.body != rendered_.presentation.body ||
      previous.detailFailure != rendered_.presentation.detailFailure || rendered_.detail != state.detail) {
    renderBody(state);
  }
  renderNotices(state);
  if (firstRender || previous.action != rendered_.presentation.action ||
      previous.actionEnabled != rendered_.presentation.actionEnabled)
    renderActions();
}

void SettingsPluginDetailView::renderBody(const SettingsPluginDetailModelState& state) {
  // The placeholder keeps pulsing across renderings that still show it.
  if (rendered_.presentation.body == Presentation::Body::placeholder && skeleton_ &&
      gtk_widget_get_parent(skeleton_->widget()) == widgets_.body) {
    return;
  }
  clear(widgets_.body);
  skeleton_.reset();
  rendered_.detail = state.detail;
  switch (rendered_.presentation.body) {
    case Presentation::Body::placeholder:
      skeleton_ = std::make_unique<SettingsPluginDetailSkeletonView>(state.currentSummary, dependencies_.language);
      gtk_box_append(GTK_BOX(widgets_.body), skeleton_->widget());
      break;
    case Presentation::Body::failure: {
      GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
      gtk_widget_set_valign(row, GTK_ALIGN_START);
      GtkWidget* notice = failureNotice(*rendered_.presentation.detailFailure, dependencies_.language);
      gtk_widget_set_hexpand(notice, TRUE);
      gtk_box_append(GTK_BOX(row), notice);
      GtkWidget* refresh = SettingsRefreshButton::make(dependencies_.language, [this] { retry(); });
      gtk_widget_set_name(refresh, "settingsPluginDetailRetry");
      gtk_widget_set_valign(refresh, GTK_ALIGN_CENTER);
      gtk_box_append(GTK_BOX(row), refresh);
      gtk_box_append(GTK_BOX(widgets_.body), row);
      break;
    }
    case Presentation::Body::contents: {
      const auto contents = SettingsPluginDetailContentsPresentation::make(*state.detail, dependencies_.language);
      gtk_box_append(GTK_BOX(widgets_.body),
                     scrollArea(SettingsPluginDetailContentsView::make(contents, dependencies_.language, attributes_,
                                                                       dependencies_.openURL),
                                gtk_label_get_text(GTK_LABEL(widgets_.title))));
      break;
    }
  }
}

void SettingsPluginDetailView::renderNotices(const SettingsPluginDetailModelState& state) {
  // Built again only when something it shows changed, so an opened disclosure stays open.
  SettingsPluginDetailModelState shownPart;
  shownPart.currentSummary = state.currentSummary;
  shownPart.authenticationRequiredAppNames = state.authenticationRequiredAppNames;
  shownPart.mcpServers = rendered_.presentation.signInServers;
  shownPart.authenticatingServerNames = state.authenticatingServerNames;
  shownPart.oauthCompletions = state.oauthCompletions;
  shownPart.installFailureCode = state.installFailureCode;
  shownPart.uninstallFailureCode = state.uninstallFailureCode;
  shownPart.isOutcomeUnknown = state.isOutcomeUnknown;
  if (rendered_.noticeState == shownPart) return;
  rendered_.noticeState = std::move(shownPart);

  const auto language = dependencies_.language;
  clear(widgets_.notices);
  if (rendered_.presentation.installNotice == Presentation::InstallNotice::blocked && dependencies_.blockReasonText) {
    gtk_box_append(GTK_BOX(widgets_.notices),
                   orangeNotice("lock", dependencies_.blockReasonText(*rendered_.presentation.blockReason, language)));
  } else if (rendered_.presentation.installNotice == Presentation::InstallNotice::authenticationOnInstall) {
    gtk_box_append(
        GTK_BOX(widgets_.notices),
        orangeNotice("person.badge.key", settingsText(kSettingsExtensionsPluginsAuthenticationOnInstall, language)));
  }
  if (rendered_.presentation.authenticationRequiredNames) {
    gtk_box_append(
        GTK_BOX(widgets_.notices),
        orangeNotice("person.badge.key", settingsText(kSettingsExtensionsPluginsAuthenticationRequired, language) +
                                             " " + *rendered_.presentation.authenticationRequiredNames));
  }
  if (!rendered_.presentation.signInServers.empty()) {
    GtkWidget* rows = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    for (const auto& server : rendered_.presentation.signInServers) {
      const auto row = SettingsPluginMcpSignInRowPresentation::make(
          server, state.authenticatingServerNames.contains(server.name), state.oauthCompletions);
      gtk_box_append(
          GTK_BOX(rows), SettingsPluginMcpSignInRow::make(row, language, [model = dependencies_.model, server] {
            foundation::spawnTask(model->mainExecutor(), model->handle().authenticate(server), "plugin MCP sign-in");
          }));
    }
    gtk_box_append(GTK_BOX(widgets_.notices), rows);
  }
  for (const auto* notice : {&rendered_.presentation.installFailure, &rendered_.presentation.uninstallFailure}) {
    if (*notice) gtk_box_append(GTK_BOX(widgets_.notices), failureNotice(**notice, language));
  }
  gtk_widget_set_visible(widgets_.notices, gtk_widget_get_first_child(widgets_.notices) != nullptr);
}

void SettingsPluginDetailView::renderActions() {
  const bool uninstall = rendered_.presentation.action == Presentation::Action::uninstall;
  GtkWidget* parent = gtk_widget_get_parent(widgets_.action);
  GtkWidget* replacement = SettingsActionButtonStyle::button(
      settingsText(uninstall ? kSettingsExtensionsPluginsUninstall : kSettingsExtensionsPluginsInstall,
                   dependencies_.language),
      uninstall ? SettingsActionButtonStyle::Role::destructive : SettingsActionButtonStyle::Role::standard);
  gtk_widget_set_name(replacement, "settingsPluginDetailAction");
  onSettingsButtonClicked(replacement, [this] { act(); });
  gtk_box_insert_child_after(GTK_BOX(parent), replacement, widgets_.action);
  removeLater(parent, widgets_.action);
  widgets_.action = replacement;
  gtk_widget_set_visible(widgets_.action, rendered_.presentation.action != Presentation::Action::none);
  gtk_widget_set_sensitive(widgets_.action, rendered_.presentation.actionEnabled);
}

void SettingsPluginDetailView::cancel() {
  logTelemetryInteraction(Interaction::pluginDetailsClosed, Surface::settings, attributes_);
  guardedDismiss()();
}

void SettingsPluginDetailView::act() {
  if (rendered_.presentation.action == Presentation::Action::uninstall) {
    logTelemetryInteraction(Interaction::pluginUninstallClicked, Surface::settings, attributes_);
    const auto language = dependencies_.language;
    confirmation_ = std::make_unique<SettingsConfirmationAlert>(
        widgets_.root,
        SettingsConfirmationAlert::Texts{.title = settingsText(kSettingsExtensionsPluginsUninstallTitle, language),
                                         .message = "",
                                         .cancel = settingsText(kCommonCancel, language),
                                         .confirm = settingsText(kSettingsExtensionsPluginsUninstall, language)},
        [this] { answerUninstall(false); }, [this] { answerUninstall(true); });
  } else if (rendered_.presentation.action == Presentation::Action::install) {
    // The summary as rendered when the button was built.
    foundation::spawnTask(dependencies_.model->mainExecutor(),
                          installTask(dependencies_.model, rendered_.summary, attributes_, guardedDismiss()),
                          "plugin install");
  }
}

void SettingsPluginDetailView::answerUninstall(bool confirmed) {
  // Either answer closes the dialog; it goes once its own click has been handled.
  if (SettingsConfirmationAlert* alert = confirmation_.release()) {
    gtk_widget_set_visible(GTK_WIDGET(alert->window()), FALSE);
    g_idle_add(
        +[](gpointer answered) -> gboolean {
          delete static_cast<SettingsConfirmationAlert*>(answered);
          return G_SOURCE_REMOVE;
        },
        alert);
  }
  if (!confirmed) return;
  foundation::spawnTask(dependencies_.model->mainExecutor(),
                        uninstallTask(dependencies_.model, plugin_, attributes_, guardedDismiss()), "plugin uninstall");
}

void SettingsPluginDetailView::retry() {
  logTelemetryInteraction(Interaction::pluginDetailsRefreshClicked, Surface::settings, attributes_);
  foundation::spawnTask(dependencies_.model->mainExecutor(), dependencies_.model->loadDetail(plugin_),
                        "plugin detail retry");
}

}  // namespace wayfern
