#include "app/conversation/window/conversation_window_view.hpp"

#include <gtk/gtk.h>

#include <boost/asio/awaitable.hpp>
#include <fmt/format.h>

#include "app/conversation/window/conversation_window_style.hpp"
#include "app/conversation/window/conversation_window_text.hpp"
#include "app/conversation/history_list/home_thread_display_title.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_failure_category.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "app/shared_ui/toolkit_part_names/toolkit_part_names.hpp"

namespace wayfern {

namespace {

// A modal message dialog over the window holding `widget`, with its buttons in order.
GtkWidget* makeWindowDialog(GtkWidget* widget, GtkMessageType type, const std::string& title, const std::string& detail,
                            std::initializer_list<std::pair<std::string, int>> buttons) {
  GtkRoot* root = gtk_widget_get_root(widget);
  GtkWidget* dialog = gtk_message_dialog_new(GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr, GTK_DIALOG_MODAL, type,
                                             GTK_BUTTONS_NONE, "%s", title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", detail.c_str());
  // The theme gives the texts no room of their own: the title would touch the dialog's top edge.
  GtkWidget* texts = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
  gtk_widget_set_margin_top(texts, 24);
  gtk_widget_set_margin_bottom(texts, 16);
  gtk_widget_set_margin_start(texts, 24);
  gtk_widget_set_margin_end(texts, 24);
  gtk_box_set_spacing(GTK_BOX(texts), 10);
  for (const auto& [label, response] : buttons) gtk_dialog_add_button(GTK_DIALOG(dialog), label.c_str(), response);
  return dialog;
}

// The placeholder shown without a conversation, and its two texts, which follow the interface language.
struct ConversationPlaceholder {
  GtkWidget* box;
  GtkWidget* title;
  GtkWidget* detail;
};

ConversationPlaceholder makeConversationPlaceholder(GtkWidget* recoveryBanner) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  gtk_widget_set_vexpand(box, TRUE);
  gtk_widget_set_hexpand(box, TRUE);
  gtk_widget_set_margin_start(box, 16);
  gtk_widget_set_margin_end(box, 16);
  gtk_widget_set_margin_top(box, 12);
  gtk_box_append(GTK_BOX(box), recoveryBanner);
  GtkWidget* unavailable = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  gtk_widget_set_vexpand(unavailable, TRUE);
  gtk_widget_set_valign(unavailable, GTK_ALIGN_CENTER);
  GtkWidget* icon = gtk_image_new_from_icon_name("user-available-symbolic");
  gtk_image_set_pixel_size(GTK_IMAGE(icon), 40);
  gtk_widget_add_css_class(icon, "conversation-window-placeholder-detail");
  gtk_accessible_update_state(GTK_ACCESSIBLE(icon), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  GtkWidget* title = gtk_label_new("");
  gtk_widget_add_css_class(title, "conversation-window-placeholder-title");
  GtkWidget* detail = gtk_label_new("");
  gtk_widget_add_css_class(detail, "conversation-window-placeholder-detail");
  gtk_label_set_wrap(GTK_LABEL(detail), TRUE);
  gtk_label_set_justify(GTK_LABEL(detail), GTK_JUSTIFY_CENTER);
  for (GtkWidget* part : {icon, title, detail}) gtk_box_append(GTK_BOX(unavailable), part);
  gtk_box_append(GTK_BOX(box), unavailable);
  return {box, title, detail};
}

boost::asio::awaitable<void> archiveThread(std::shared_ptr<HomeViewModel> model, ConversationHistorySummary summary,
                                           std::string searchTerm) {
  co_await model->archiveHistoryThread(std::move(summary), std::move(searchTerm));
}

}  // namespace

ConversationWindowView::ConversationWindowView(Dependencies dependencies) : dependencies_(std::move(dependencies)) {
  installConversationWindowStyle();
  const auto& model = dependencies_.model;
  parts_.list = std::make_unique<ConversationHistoryListView>(
      model, ConversationHistoryListView::Callbacks{
                 .searchTermChanged = [this](const std::string& term) { searchTermChanged(term); },
                 .searchTerm = [this] { return historyLoad_.searchTerm; },
                 .archive = [this](const ConversationHistorySummary& summary) { presentArchiveConfirmation(summary); }});
  parts_.header = std::make_unique<ConversationWindowHeaderBar>(
      ConversationWindowHeaderBar::Actions{.openHome = dependencies_.openHome,
                                           .reportProblem =
                                               [this] {
                                                 if (const auto& shown = dependencies_.model->historyConversation()) {
                                                   shown->presentProblemReport();
                                                 }
                                               },
                                           .archive = [this] {
                                             if (const auto* selected = dependencies_.model->selectedSummary()) {
                                               presentArchiveConfirmation(*selected);
                                             }
                                           }});
  parts_.placeholderRecovery = std::make_unique<AgentRuntimeRecoveryView>(dependencies_.runtime, dependencies_.runtimeExecutor,
                                                                          dependencies_.recoveryHandler);

  GtkWidget* detail = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_append(GTK_BOX(detail), parts_.header->widget());
  gtk_box_append(GTK_BOX(detail), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL));
  // Above the conversation or the placeholder, so it stays in view whichever is shown.
  if (dependencies_.settingsPresentation) {
    parts_.settingsNotice = std::make_unique<SettingsNoticeView>(dependencies_.settingsPresentation, dependencies_.settingsExecutor);
    gtk_box_append(GTK_BOX(detail), parts_.settingsNotice->widget());
  }
  widgets_.content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_vexpand(widgets_.content, TRUE);
  const auto placeholder = makeConversationPlaceholder(parts_.placeholderRecovery->widget());
  widgets_.placeholder = placeholder.box;
  widgets_.placeholderTitle = placeholder.title;
  widgets_.placeholderDetail = placeholder.detail;
  namePlaceholder();
  g_object_ref_sink(widgets_.placeholder);
  gtk_box_append(GTK_BOX(widgets_.content), widgets_.placeholder);
  gtk_box_append(GTK_BOX(detail), widgets_.content);

  widgets_.root = static_cast<GtkWidget*>(g_object_new(GTK_TYPE_PANED, "orientation", GTK_ORIENTATION_HORIZONTAL, "accessible-role", GTK_ACCESSIBLE_ROLE_GENERIC, nullptr));
  g_object_ref_sink(widgets_.root);
  gtk_widget_add_css_class(widgets_.root, "conversation-window-surface");
  gtk_widget_set_size_request(widgets_.root, kMinimumWidth, kMinimumHeight);
  gtk_paned_set_start_child(GTK_PANED(widgets_.root), parts_.list->widget());
  gtk_paned_set_end_child(GTK_PANED(widgets_.root), detail);
  gtk_paned_set_resize_start_child(GTK_PANED(widgets_.root), FALSE);
  gtk_paned_set_shrink_start_child(GTK_PANED(widgets_.root), FALSE);
  gtk_paned_set_shrink_end_child(GTK_PANED(widgets_.root), FALSE);
  gtk_paned_set_position(GTK_PANED(widgets_.root), 290);
  nameDivider(widgets_.root, conversationWindowText("conversation.divider.accessibilityLabel", language_));

  g_signal_connect(widgets_.root, "map", G_CALLBACK(+[](GtkWidget*, gpointer data) { static_cast<ConversationWindowView*>(data)->shown(); }), this);
  g_signal_connect(widgets_.root, "unmap", G_CALLBACK(+[](GtkWidget*, gpointer data) { static_cast<ConversationWindowView*>(data)->hidden(); }), this);

  observerToken_ = model->addObserver([this] { modelChanged(); });
  modelChanged();
}

ConversationWindowView::~ConversationWindowView() {
  alive_.reset();
  closeDialog(widgets_.archiveDialog);
  closeDialog(widgets_.failureAlert);
  cancelLoad();
  g_signal_handlers_disconnect_by_data(widgets_.root, this);
  dependencies_.model->removeObserver(observerToken_);
  showConversation(nullptr);
  g_object_unref(widgets_.placeholder);
  g_object_unref(widgets_.root);
}

std::string ConversationWindowView::title() const { return title_; }

void ConversationWindowView::setLanguage(WayfernLanguage language) {
  if (language == language_) return;
  language_ = language;
  parts_.list->setLanguage(language_);
  parts_.header->setLanguage(language_);
  if (parts_.surface) parts_.surface->setLanguage(language_);
  namePlaceholder();
  nameDivider(widgets_.root, conversationWindowText("conversation.divider.accessibilityLabel", language_));
  for (const auto& recovery : {parts_.placeholderRecovery.get(), parts_.surfaceRecovery.get()}) {
    if (recovery) recovery->setLanguage(language_);
  }
  refreshTitle();
}

void ConversationWindowView::namePlaceholder() {
  gtk_label_set_text(GTK_LABEL(widgets_.placeholderTitle), conversationWindowText("home.history.select.title", language_).c_str());
  gtk_label_set_text(GTK_LABEL(widgets_.placeholderDetail), conversationWindowText("home.history.select.detail", language_).c_str());
}

void ConversationWindowView::refreshTitle() {
  const auto& model = *dependencies_.model;
  const ConversationHistorySummary* selected = model.selectedSummary();
  std::string title = !model.selectedThreadID() || !selected ? conversationWindowText("Conversation", language_)
                                                             : displayTitle(*selected, language_);
  if (title != title_) {
    title_ = std::move(title);
    if (dependencies_.titleChanged) dependencies_.titleChanged(title_);
  }
}

void ConversationWindowView::setLaunchState(const AgentRuntimeLaunchState& state) {
  launchState_ = state;
  parts_.list->setLaunchState(state);
  scheduleLoad();
}

void ConversationWindowView::searchTermChanged(const std::string& term) {
  historyLoad_.searchTerm = term;
  scheduleLoad();
}

void ConversationWindowView::scheduleLoad() {
  if (!isShown_) return;
  ConversationHistoryLoadRequest request{historyLoad_.searchTerm, launchState_};
  // The same request keeps its running delay; a new one starts the delay again.
  if (historyLoad_.loadTimer != 0 && historyLoad_.scheduledRequest == request) return;
  cancelLoad();
  historyLoad_.scheduledRequest = std::move(request);
  historyLoad_.loadTimer = g_timeout_add(kLoadDelayMilliseconds, +[](gpointer data) -> gboolean {
    auto* self = static_cast<ConversationWindowView*>(data);
    self->historyLoad_.loadTimer = 0;
    const auto& model = self->dependencies_.model;
    model->spawn(model->loadHistoryIfRuntimeReady(self->historyLoad_.searchTerm, false, self->launchState_),
                 "conversation window history load");
    return G_SOURCE_REMOVE;
  }, this);
}

void ConversationWindowView::cancelLoad() {
  if (historyLoad_.loadTimer != 0) g_source_remove(historyLoad_.loadTimer);
  historyLoad_.loadTimer = 0;
}

void ConversationWindowView::shown() {
  isShown_ = true;
  // Started by the composition already; this restarts one that something stopped.
  dependencies_.model->startHistoryChangeObservation();
  historyLoad_.scheduledRequest.reset();
  scheduleLoad();
  modelChanged();  // a failure left from before shows again
  // Opened on a conversation (a recent row): what the person types goes to its composer, not to the
  // search field GTK would focus first, where it would search and close the conversation.
  if (conversation_) focusComposerFromNowOn();
}

void ConversationWindowView::hidden() {
  isShown_ = false;
  // No dialog outlives the window on screen; a failure still set shows again when it reopens.
  archiveCandidate_.reset();
  closeDialog(widgets_.archiveDialog);
  closeDialog(widgets_.failureAlert);
  cancelLoad();
  historyLoad_.scheduledRequest.reset();
  // The change observation goes on: the home window's and the status menu's recent lists follow it.
  dependencies_.model->closeHistory();
}

void ConversationWindowView::openNewConversation() {
  if (!dependencies_.model->showNewTaskConversation() || !conversation_) return;
  focusComposerFromNowOn();
}

void ConversationWindowView::focusComposerFromNowOn() {
  // Typing goes to the conversation, not to whatever had the focus (the search field, on a window just
  // opened), from now on: nothing has it until the page is ready and its composer takes it.
  if (GtkRoot* window = gtk_widget_get_root(widgets_.root); GTK_IS_WINDOW(window)) {
    gtk_window_set_focus(GTK_WINDOW(window), nullptr);
  }
  composerFocusUntil_ = std::chrono::system_clock::now() + dependencies_.composerFocusWindow;
  focusComposerWhenReady();
}

void ConversationWindowView::focusComposerWhenReady() {
  if (!composerFocusUntil_ || !conversation_ || conversation_->isDocumentLoading()) return;
  auto request = std::make_shared<MacOSConversationComposerFocusRequest>();
  request->expiresAt = *std::exchange(composerFocusUntil_, std::nullopt);
  conversation_->focusComposerForNewTask(request, [](const ConversationComposerFocusResult&) {
    // Not focused (the person acted first, or it came too late): the focus stays where it is.
  });
}

void ConversationWindowView::showConversation(std::shared_ptr<ConversationWebItem> item) {
  if (parts_.surface) {
    gtk_box_remove(GTK_BOX(widgets_.content), parts_.surface->widget());
    parts_.surface.reset();
    parts_.surfaceRecovery.reset();
    gtk_box_append(GTK_BOX(widgets_.content), widgets_.placeholder);
  }
  composerFocusUntil_.reset();
  conversation_ = std::move(item);
  if (!conversation_) return;
  // A new conversation's composer takes the focus once its page is ready.
  conversation_->addPropertyObserver([alive = std::weak_ptr<bool>(alive_), this,
                                      item = std::weak_ptr<ConversationWebItem>(conversation_)](
                                         ConversationWebItem::Property property) {
    if (property != ConversationWebItem::Property::isDocumentLoading || !alive.lock()) return;
    if (item.lock() == conversation_) focusComposerWhenReady();
  });
  parts_.surfaceRecovery = std::make_unique<AgentRuntimeRecoveryView>(dependencies_.runtime,
                                                                      dependencies_.runtimeExecutor,
                                                                      dependencies_.recoveryHandler);
  parts_.surfaceRecovery->setLanguage(language_);
  parts_.surface = std::make_unique<ConversationWebSurface>(conversation_, parts_.surfaceRecovery->widget(),
                                                            std::function<void()>{});
  parts_.surface->setLanguage(language_);
  gtk_box_remove(GTK_BOX(widgets_.content), widgets_.placeholder);
  gtk_box_append(GTK_BOX(widgets_.content), parts_.surface->widget());
}

void ConversationWindowView::modelChanged() {
  const auto& model = *dependencies_.model;
  // The model owns the shown conversation; the window shows its page, for as long as the model shows it.
  const auto& shown = model.historyConversation();
  if (auto item = shown ? shown->webItem() : nullptr; item != conversation_) showConversation(std::move(item));
  const ConversationHistorySummary* selected = model.selectedSummary();
  parts_.header->show(selected, shown && conversation_ && shown->offersProblemReport(),
                      selected && model.pendingThreadOperations().contains(selected->id.rawValue()));
  refreshTitle();
  if (model.threadOperationFailure() && isShown_) {
    showFailureAlert();
  } else {
    closeDialog(widgets_.failureAlert);
  }
}

void ConversationWindowView::presentArchiveConfirmation(const ConversationHistorySummary& summary) {
  archiveCandidate_ = summary;
  if (widgets_.archiveDialog) return;
  widgets_.archiveDialog = makeWindowDialog(widgets_.root, GTK_MESSAGE_QUESTION, conversationWindowText("home.history.archive.confirm.title", language_),
                                            conversationWindowText("home.history.archive.confirm.detail", language_),
                                            {{conversationWindowText("home.history.archive", language_), GTK_RESPONSE_ACCEPT},
                                             {conversationWindowText("common.cancel", language_), GTK_RESPONSE_CANCEL}});
  g_signal_connect(widgets_.archiveDialog, "response", G_CALLBACK(+[](GtkDialog*, int response, gpointer data) {
                     static_cast<ConversationWindowView*>(data)->archiveConfirmationAnswered(response);
                   }),
                   this);
  gtk_window_present(GTK_WINDOW(widgets_.archiveDialog));
}

void ConversationWindowView::archiveConfirmationAnswered(int response) {
  auto candidate = std::move(archiveCandidate_);
  archiveCandidate_.reset();
  closeDialog(widgets_.archiveDialog);
  if (response == GTK_RESPONSE_ACCEPT && candidate) {
    logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::threadArchiveConfirmed, Surface::conversation);
    dependencies_.model->spawn(archiveThread(dependencies_.model, *candidate, historyLoad_.searchTerm), "conversation window archive");
  } else if (response == GTK_RESPONSE_CANCEL) {
    logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::threadArchiveCancelled, Surface::conversation);
  }
}

void ConversationWindowView::showFailureAlert() {
  const auto code = dependencies_.model->threadOperationFailure()->code();
  if (widgets_.failureAlert && code == failureAlertCode_) return;
  closeDialog(widgets_.failureAlert);
  failureAlertCode_ = code;
  widgets_.failureAlert = makeWindowDialog(
      widgets_.root, GTK_MESSAGE_WARNING, conversationWindowText("home.history.operation.failed.title", language_),
      fmt::format(fmt::runtime(conversationWindowText("home.history.operation.failed.detail", language_)), code),
      {{conversationWindowText("common.ok", language_), GTK_RESPONSE_OK}});
  g_signal_connect(widgets_.failureAlert, "response", G_CALLBACK(+[](GtkDialog*, int response, gpointer data) {
                     static_cast<ConversationWindowView*>(data)->failureAlertAnswered(response);
                   }),
                   this);
  gtk_window_present(GTK_WINDOW(widgets_.failureAlert));
}

void ConversationWindowView::failureAlertAnswered(int response) {
  closeDialog(widgets_.failureAlert);
  if (response == GTK_RESPONSE_OK) {
    const auto& failure = dependencies_.model->threadOperationFailure();
    const auto code = failure ? failure->code() : std::string("unknown");
    logTelemetryInteraction(
        CorvaneTalvoTelemetryInteraction::threadOperationErrorDismissed, Surface::conversation,
        {{"operation", "archive"},
         {"failure_category", std::string(telemetryFailureCategoryValue(classifyTelemetryFailure(code)))}});
  }
  dependencies_.model->setThreadOperationFailure(std::nullopt);
}

void ConversationWindowView::closeDialog(GtkWidget*& dialog) {
  if (!dialog) return;
  GtkWidget* closing = std::exchange(dialog, nullptr);
  g_signal_handlers_disconnect_by_data(closing, this);
  gtk_window_destroy(GTK_WINDOW(closing));
}

}  // namespace wayfern
