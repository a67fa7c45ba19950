#include "app/conversation/window/conversation_window_view.hpp"

#include <gtk/gtk.h>

#include "app/conversation/window/conversation_window_style.hpp"
#include "app/conversation/window/conversation_window_text.hpp"
#include "app/conversation/window/history/conversation_history_display_title.hpp"

namespace wayfern {

namespace {

GtkWidget* makeConversationPlaceholder(GtkWidget* recoveryBanner) {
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
  GtkWidget* title = gtk_label_new(conversationWindowText("home.history.select.title").c_str());
  gtk_widget_add_css_class(title, "conversation-window-placeholder-title");
  GtkWidget* detail = gtk_label_new(conversationWindowText("home.history.select.detail").c_str());
  gtk_widget_add_css_class(detail, "conversation-window-placeholder-detail");
  gtk_label_set_wrap(GTK_LABEL(detail), TRUE);
  gtk_label_set_justify(GTK_LABEL(detail), GTK_JUSTIFY_CENTER);
  for (GtkWidget* part : {icon, title, detail}) gtk_box_append(GTK_BOX(unavailable), part);
  gtk_box_append(GTK_BOX(box), unavailable);
  return box;
}

}  // namespace

ConversationWindowView::ConversationWindowView(Dependencies dependencies) : dependencies_(std::move(dependencies)) {
  installConversationWindowStyle();
  const auto& model = dependencies_.model;
  list_ = std::make_unique<ConversationHistoryListView>(
      model, ConversationHistoryListView::Callbacks{
                 .searchTermChanged = [this](const std::string& term) { searchTermChanged(term); },
                 .searchTerm = [this] { return searchTerm_; }});
  header_ = std::make_unique<ConversationWindowHeaderBar>(
      ConversationWindowHeaderBar::Actions{.openHome = dependencies_.openHome, .reportProblem = {}});
  placeholderRecovery_ = std::make_unique<AgentRuntimeRecoveryView>(dependencies_.runtime, dependencies_.runtimeExecutor,
                                                                    dependencies_.recoveryHandler);

  GtkWidget* detail = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_append(GTK_BOX(detail), header_->widget());
  gtk_box_append(GTK_BOX(detail), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL));
  content_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_vexpand(content_, TRUE);
  placeholder_ = makeConversationPlaceholder(placeholderRecovery_->widget());
  g_object_ref_sink(placeholder_);
  gtk_box_append(GTK_BOX(content_), placeholder_);
  gtk_box_append(GTK_BOX(detail), content_);

  root_ = gtk_paned_new(GTK_ORIENTATION_HORIZONTAL);
  g_object_ref_sink(root_);
  gtk_widget_add_css_class(root_, "conversation-window-surface");
  gtk_widget_set_size_request(root_, kMinimumWidth, kMinimumHeight);
  gtk_paned_set_start_child(GTK_PANED(root_), list_->widget());
  gtk_paned_set_end_child(GTK_PANED(root_), detail);
  gtk_paned_set_resize_start_child(GTK_PANED(root_), FALSE);
  gtk_paned_set_shrink_start_child(GTK_PANED(root_), FALSE);
  gtk_paned_set_shrink_end_child(GTK_PANED(root_), FALSE);
  gtk_paned_set_position(GTK_PANED(root_), 290);

  g_signal_connect(root_, "map", G_CALLBACK(+[](GtkWidget*, gpointer data) { static_cast<ConversationWindowView*>(data)->shown(); }), this);
  g_signal_connect(root_, "unmap", G_CALLBACK(+[](GtkWidget*, gpointer data) { static_cast<ConversationWindowView*>(data)->hidden(); }), this);

  model->setThreadOpener([alive = std::weak_ptr<bool>(alive_), this](const ConversationHistorySummary& summary) {
    if (alive.lock()) openConversation(summary);
  });
  model->addObserver([alive = std::weak_ptr<bool>(alive_), this] {
    if (alive.lock()) modelChanged();
  });
  modelChanged();
}

ConversationWindowView::~ConversationWindowView() {
  alive_.reset();
  cancelLoad();
  g_signal_handlers_disconnect_by_data(root_, this);
  dependencies_.model->setThreadOpener({});
  releaseConversation();
  g_object_unref(placeholder_);
  g_object_unref(root_);
}

std::string ConversationWindowView::title() const { return title_; }

void ConversationWindowView::setLaunchState(const AgentRuntimeLaunchState& state) {
  launchState_ = state;
  list_->setLaunchState(state);
  scheduleLoad();
}

void ConversationWindowView::searchTermChanged(const std::string& term) {
  searchTerm_ = term;
  scheduleLoad();
}

void ConversationWindowView::scheduleLoad() {
  if (!isShown_) return;
  ConversationHistoryLoadRequest request{searchTerm_, launchState_};
  // The same request keeps its running delay; a new one starts the delay again.
  if (loadTimer_ != 0 && scheduledRequest_ == request) return;
  cancelLoad();
  scheduledRequest_ = std::move(request);
  loadTimer_ = g_timeout_add(kLoadDelayMilliseconds, +[](gpointer data) -> gboolean {
    auto* self = static_cast<ConversationWindowView*>(data);
    self->loadTimer_ = 0;
    self->dependencies_.model->refreshHistory(self->searchTerm_, self->launchState_);
    return G_SOURCE_REMOVE;
  }, this);
}

void ConversationWindowView::cancelLoad() {
  if (loadTimer_ != 0) g_source_remove(loadTimer_);
  loadTimer_ = 0;
}

void ConversationWindowView::shown() {
  isShown_ = true;
  scheduledRequest_.reset();
  scheduleLoad();
}

void ConversationWindowView::hidden() {
  isShown_ = false;
  cancelLoad();
  scheduledRequest_.reset();
  releaseConversation();
  dependencies_.model->closeHistory();
}

void ConversationWindowView::openConversation(const ConversationHistorySummary& summary) {
  if (!dependencies_.makeConversation) return;
  auto item = dependencies_.makeConversation(summary);
  if (!item) return;
  releaseConversation();
  conversation_ = std::move(item);
  surfaceRecovery_ = std::make_unique<AgentRuntimeRecoveryView>(dependencies_.runtime, dependencies_.runtimeExecutor,
                                                                dependencies_.recoveryHandler);
  surface_ = std::make_unique<ConversationWebSurface>(conversation_, surfaceRecovery_->widget(), std::function<void()>{});
  gtk_box_remove(GTK_BOX(content_), placeholder_);
  gtk_box_append(GTK_BOX(content_), surface_->widget());
  modelChanged();
}

void ConversationWindowView::releaseConversation() {
  if (surface_) {
    gtk_box_remove(GTK_BOX(content_), surface_->widget());
    surface_.reset();
    surfaceRecovery_.reset();
    gtk_box_append(GTK_BOX(content_), placeholder_);
  }
  if (conversation_) conversation_->tearDownDocument("history-closed");
  conversation_.reset();
}

void ConversationWindowView::modelChanged() {
  const auto& model = *dependencies_.model;
  // The selection's row: in the listed history (a thread no longer listed keeps the window's title).
  const ConversationHistorySummary* selected = model.selectedSummary();
  header_->show(selected, conversation_ != nullptr);
  std::string title = !model.selectedThreadID() || !selected ? conversationWindowText("Conversation") : displayTitle(*selected);
  if (title != title_) {
    title_ = std::move(title);
    if (dependencies_.titleChanged) dependencies_.titleChanged(title_);
  }
}

}  // namespace wayfern
