#include "app/conversation/window/history/conversation_history_list_view.hpp"

#include <gtk/gtk.h>

#include "app/conversation/history_list/home_thread_display_title.hpp"
#include "app/conversation/history_list/views/home_history_search_field.hpp"
#include "app/conversation/history_list/views/home_history_thread_action_menu.hpp"
#include "app/conversation/history_list/views/home_history_thread_row.hpp"
#include "app/conversation/window/conversation_window_text.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "app/shared_ui/toolkit_part_names/toolkit_part_names.hpp"

namespace wayfern {

namespace {

// The footer's item in the list: no thread identifier is empty.
constexpr const char* kHistoryFooterItem = "";

struct HistoryRowParts {
  GtkWidget* thread;  // holds the thread's row, made at its first binding
  HomeHistoryThreadRow* row;
  std::string threadID;  // the bound thread's; empty for the footer
  GtkWidget* footer;
  GtkWidget* loadMore;
  GtkWidget* spinner;
};

HistoryRowParts* historyRowPartsOf(GtkListItem* item) {
  return static_cast<HistoryRowParts*>(g_object_get_data(G_OBJECT(item), "history-row-parts"));
}

}  // namespace

ConversationHistoryListView::RowTexts ConversationHistoryListView::rowTexts(const ConversationHistorySummary& summary) const {
  return {displayTitle(summary, language_), summary.updatedAt};
}

ConversationHistoryListView::ConversationHistoryListView(std::shared_ptr<HomeViewModel> model, Callbacks callbacks)
    : model_(std::move(model)), callbacks_(std::move(callbacks)) {
  widgets_.root = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  g_object_ref_sink(widgets_.root);
  gtk_widget_add_css_class(widgets_.root, "conversation-history-column");
  gtk_widget_set_size_request(widgets_.root, 250, -1);

  widgets_.searchField = HomeHistorySearchField::make(
      [this](const std::string& term) {
        if (callbacks_.searchTermChanged) callbacks_.searchTermChanged(term);
      },
      language_);
  gtk_widget_set_margin_start(widgets_.searchField, 12);
  gtk_widget_set_margin_end(widgets_.searchField, 12);
  gtk_widget_set_margin_top(widgets_.searchField, 12);
  gtk_widget_set_margin_bottom(widgets_.searchField, 8);
  gtk_box_append(GTK_BOX(widgets_.root), widgets_.searchField);

  items_ = gtk_string_list_new(nullptr);
  selection_ = gtk_single_selection_new(G_LIST_MODEL(g_object_ref(items_)));
  gtk_single_selection_set_autoselect(selection_, FALSE);
  gtk_single_selection_set_can_unselect(selection_, TRUE);
  gtk_single_selection_set_selected(selection_, GTK_INVALID_LIST_POSITION);

  GtkListItemFactory* factory = gtk_signal_list_item_factory_new();
  g_signal_connect(factory, "setup", G_CALLBACK(+[](GtkSignalListItemFactory*, GObject* object, gpointer data) {
                     auto* item = GTK_LIST_ITEM(object);
                     auto* parts = new HistoryRowParts{};
                     GtkWidget* row = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
                     parts->thread = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
                     parts->footer = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
                     gtk_widget_set_margin_top(parts->footer, 6);
                     parts->loadMore = gtk_button_new();
                     gtk_button_set_has_frame(GTK_BUTTON(parts->loadMore), FALSE);
                     gtk_widget_set_hexpand(parts->loadMore, TRUE);
                     gtk_widget_set_can_target(parts->loadMore, FALSE);  // the row's activation loads more
                     parts->spinner = gtk_spinner_new();
                     gtk_spinner_set_spinning(GTK_SPINNER(parts->spinner), TRUE);
                     // The row's own words say it loads more.
                     gtk_accessible_update_state(GTK_ACCESSIBLE(parts->spinner), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
                     gtk_box_append(GTK_BOX(parts->footer), parts->loadMore);
                     gtk_box_append(GTK_BOX(parts->footer), parts->spinner);
                     gtk_box_append(GTK_BOX(row), parts->thread);
                     gtk_box_append(GTK_BOX(row), parts->footer);
                     gtk_list_item_set_child(item, row);
                     g_object_set_data_full(object, "history-row-parts", parts, [](gpointer p) { delete static_cast<HistoryRowParts*>(p); });
                     // A secondary click opens the row's context menu.
                     GtkGesture* click = gtk_gesture_click_new();
                     gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), GDK_BUTTON_SECONDARY);
                     g_object_set_data(G_OBJECT(click), "history-list-item", item);
                     g_signal_connect(click, "pressed", G_CALLBACK(+[](GtkGestureClick* gesture, int, double, double, gpointer view) {
                                        auto* listItem = GTK_LIST_ITEM(g_object_get_data(G_OBJECT(gesture), "history-list-item"));
                                        auto* self = static_cast<ConversationHistoryListView*>(view);
                                        GtkWidget* clicked = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture));
                                        if (self->openContextMenu(gtk_list_item_get_position(listItem), clicked)) {
                                          gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
                                        }
                                      }),
                                      data);
                     gtk_widget_add_controller(row, GTK_EVENT_CONTROLLER(click));
                   }),
                   this);
  g_signal_connect(factory, "bind", G_CALLBACK(+[](GtkSignalListItemFactory*, GObject* object, gpointer data) {
                     auto* self = static_cast<ConversationHistoryListView*>(data);
                     auto* item = GTK_LIST_ITEM(object);
                     auto* parts = historyRowPartsOf(item);
                     const auto position = gtk_list_item_get_position(item);
                     const auto& threads = self->model_->historyThreads();
                     const bool isFooter = position >= threads.size();
                     gtk_widget_set_visible(parts->thread, !isFooter);
                     gtk_widget_set_visible(parts->footer, isFooter);
                     gtk_list_item_set_selectable(item, !isFooter);
                     if (isFooter) {
                       gtk_button_set_label(GTK_BUTTON(parts->loadMore),
                                            conversationWindowText("home.history.loadMore", self->language_).c_str());
                       const bool loading = self->model_->isLoadingMoreHistory();
                       gtk_widget_set_visible(parts->loadMore, !loading);
                       gtk_widget_set_visible(parts->spinner, loading);
                       nameListRow(gtk_list_item_get_child(item),
                                   conversationWindowText(loading ? "home.history.loading" : "home.history.loadMore", self->language_));
                       return;
                     }
                     const auto locale = homeThreadTimestampLocale(self->language_);
                     if (parts->row) {
                       parts->row->show(threads[position], locale);
                     } else {
                       GtkWidget* row = HomeHistoryThreadRow::make(threads[position], false, locale);
                       parts->row = HomeHistoryThreadRow::of(row);
                       gtk_box_append(GTK_BOX(parts->thread), row);
                     }
                     // A screen reader reads the row by what it shows.
                     nameListRowByLabels(gtk_list_item_get_child(item), parts->row->titleLabel(), parts->row->timeLabel());
                     parts->threadID = threads[position].id.rawValue();
                     self->boundItems_.insert(item);
                     self->showSelection(item);
                   }),
                   this);
  // The list's own selection follows the pointer as it hovers; a row shows the model's.
  g_signal_connect(factory, "unbind", G_CALLBACK(+[](GtkSignalListItemFactory*, GObject* object, gpointer data) {
                     auto* self = static_cast<ConversationHistoryListView*>(data);
                     self->boundItems_.erase(GTK_LIST_ITEM(object));
                     historyRowPartsOf(GTK_LIST_ITEM(object))->threadID.clear();
                   }),
                   this);

  widgets_.listView = gtk_list_view_new(GTK_SELECTION_MODEL(g_object_ref(selection_)), factory);
  gtk_list_view_set_single_click_activate(GTK_LIST_VIEW(widgets_.listView), TRUE);
  gtk_widget_set_margin_start(widgets_.listView, 8);
  gtk_widget_set_margin_end(widgets_.listView, 8);
  gtk_widget_set_margin_bottom(widgets_.listView, 16);
  g_signal_connect(widgets_.listView, "activate", G_CALLBACK(+[](GtkListView*, guint position, gpointer data) {
                     static_cast<ConversationHistoryListView*>(data)->activate(position);
                   }),
                   this);

  widgets_.scroller = gtk_scrolled_window_new();
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(widgets_.scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(widgets_.scroller), widgets_.listView);
  gtk_widget_set_vexpand(widgets_.scroller, TRUE);

  widgets_.stateBox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  gtk_widget_set_halign(widgets_.stateBox, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(widgets_.stateBox, GTK_ALIGN_CENTER);
  gtk_widget_set_margin_start(widgets_.stateBox, 16);
  gtk_widget_set_margin_end(widgets_.stateBox, 16);
  gtk_widget_add_css_class(widgets_.stateBox, "conversation-history-state");
  makeStates();

  GtkWidget* overlay = static_cast<GtkWidget*>(g_object_new(GTK_TYPE_OVERLAY, "accessible-role", GTK_ACCESSIBLE_ROLE_GENERIC, nullptr));
  gtk_overlay_set_child(GTK_OVERLAY(overlay), widgets_.scroller);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), widgets_.stateBox);
  gtk_box_append(GTK_BOX(widgets_.root), overlay);

  retext();
  observerToken_ = model_->addObserver([this] { refresh(); });
  refresh();
}

ConversationHistoryListView::~ConversationHistoryListView() {
  model_->removeObserver(observerToken_);
  // The list may outlive the view in its window: its rows are unbound without it.
  g_signal_handlers_disconnect_by_data(gtk_list_view_get_factory(GTK_LIST_VIEW(widgets_.listView)), this);
  if (widgets_.contextMenu) gtk_widget_unparent(widgets_.contextMenu);
  g_object_unref(selection_);
  g_object_unref(items_);
  g_object_unref(widgets_.root);
}

void ConversationHistoryListView::makeStates() {
  widgets_.loadingState = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  GtkWidget* spinner = gtk_spinner_new();
  gtk_spinner_set_spinning(GTK_SPINNER(spinner), TRUE);
  // The words beside it say what is loading.
  gtk_accessible_update_state(GTK_ACCESSIBLE(spinner), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  gtk_box_append(GTK_BOX(widgets_.loadingState), spinner);
  widgets_.loadingLabel = gtk_label_new(nullptr);
  gtk_box_append(GTK_BOX(widgets_.loadingState), widgets_.loadingLabel);

  widgets_.emptyState = gtk_label_new(nullptr);

  widgets_.failedState = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  GtkWidget* icon = gtk_image_new_from_icon_name("dialog-warning-symbolic");
  gtk_image_set_pixel_size(GTK_IMAGE(icon), 32);
  gtk_accessible_update_state(GTK_ACCESSIBLE(icon), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  GtkWidget* title = widgets_.failedTitle = gtk_label_new(nullptr);
  gtk_widget_add_css_class(title, "heading");
  gtk_label_set_wrap(GTK_LABEL(title), TRUE);
  gtk_label_set_justify(GTK_LABEL(title), GTK_JUSTIFY_CENTER);
  GtkWidget* detail = widgets_.failedDetail = gtk_label_new(nullptr);
  gtk_label_set_wrap(GTK_LABEL(detail), TRUE);
  gtk_label_set_justify(GTK_LABEL(detail), GTK_JUSTIFY_CENTER);
  gtk_label_set_max_width_chars(GTK_LABEL(detail), 28);
  widgets_.retryButton = gtk_button_new();
  gtk_widget_set_halign(widgets_.retryButton, GTK_ALIGN_CENTER);
  g_signal_connect(widgets_.retryButton, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                     auto* self = static_cast<ConversationHistoryListView*>(data);
                     logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::threadsRetryClicked, Surface::conversation);
                     self->model_->spawn(self->model_->loadHistoryPage(self->currentSearchTerm(), false, false, false),
                                         "history retry");
                   }),
                   this);
  for (GtkWidget* part : {icon, title, detail, widgets_.retryButton}) {
    gtk_box_append(GTK_BOX(widgets_.failedState), part);
  }
  for (GtkWidget* state : {widgets_.loadingState, widgets_.emptyState, widgets_.failedState}) {
    gtk_box_append(GTK_BOX(widgets_.stateBox), state);
  }
}

void ConversationHistoryListView::retext() {
  HomeHistorySearchField::of(widgets_.searchField)->setLanguage(language_);
  const auto listName = conversationWindowText("home.history.list.accessibilityLabel", language_);
  gtk_accessible_update_property(GTK_ACCESSIBLE(widgets_.listView), GTK_ACCESSIBLE_PROPERTY_LABEL, listName.c_str(), -1);
  nameScrolledWindowParts(widgets_.scroller, listName);
  gtk_label_set_text(GTK_LABEL(widgets_.loadingLabel), conversationWindowText("home.history.loading", language_).c_str());
  gtk_label_set_text(GTK_LABEL(widgets_.failedTitle), conversationWindowText("home.history.failed.title", language_).c_str());
  gtk_label_set_text(GTK_LABEL(widgets_.failedDetail), conversationWindowText("home.history.failed.detail", language_).c_str());
  gtk_button_set_label(GTK_BUTTON(widgets_.retryButton), conversationWindowText("common.retry", language_).c_str());
}

void ConversationHistoryListView::setLanguage(WayfernLanguage language) {
  if (language == language_) return;
  language_ = language;
  retext();
  // Every row is bound again, in the new language's title and time.
  shownRows_.clear();
  footerShown_ = false;
  gtk_string_list_splice(items_, 0, g_list_model_get_n_items(G_LIST_MODEL(items_)), nullptr);
  refresh();
}

bool ConversationHistoryListView::openContextMenu(unsigned position, GtkWidget* row) {
  const auto& threads = model_->historyThreads();
  if (position >= threads.size()) return false;
  const auto& summary = threads[position];
  if (widgets_.contextMenu) gtk_widget_unparent(widgets_.contextMenu);
  // A running thread cannot be archived, nor one with an operation in flight.
  widgets_.contextMenu = HomeHistoryThreadActionMenu::make(
      {.isArchived = false,
       .isPending = model_->pendingThreadOperations().contains(summary.id.rawValue()),
       .canArchive = summary.status.kind() != ConversationHistoryThreadStatus::Case::active,
       .archive = [this, id = summary.id] { archive(id); },
       .restore = {}},
      language_);
  gtk_widget_set_parent(widgets_.contextMenu, widgets_.listView);
  // Under the pointer's row when a click opened it.
  graphene_rect_t bounds;
  if (row && gtk_widget_compute_bounds(row, widgets_.listView, &bounds)) {
    GdkRectangle target{static_cast<int>(bounds.origin.x), static_cast<int>(bounds.origin.y),
                        static_cast<int>(bounds.size.width), static_cast<int>(bounds.size.height)};
    gtk_popover_set_pointing_to(GTK_POPOVER(widgets_.contextMenu), &target);
  }
  gtk_popover_popup(GTK_POPOVER(widgets_.contextMenu));
  return true;
}

bool ConversationHistoryListView::canArchiveFromContextMenu() const {
  return widgets_.contextMenu && gtk_widget_get_sensitive(HomeHistoryThreadActionMenu::of(widgets_.contextMenu)->entry());
}

void ConversationHistoryListView::archiveFromContextMenu() {
  if (canArchiveFromContextMenu()) g_signal_emit_by_name(HomeHistoryThreadActionMenu::of(widgets_.contextMenu)->entry(), "clicked");
}

void ConversationHistoryListView::archive(const ThreadID& id) {
  for (const auto& summary : model_->historyThreads()) {
    if (summary.id != id) continue;
    logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::archiveThread, Surface::conversation);
    if (callbacks_.archive) callbacks_.archive(summary);
    return;
  }
}

void ConversationHistoryListView::setLaunchState(const AgentRuntimeLaunchState& state) {
  launchState_ = state;
  refreshOverlay();
}

void ConversationHistoryListView::activate(unsigned position) {
  const auto& threads = model_->historyThreads();
  if (position < threads.size()) {
    logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::openThread, Surface::conversation);
    const auto id = threads[position].id;  // the call may replace the list
    model_->selectHistoryThread(id);
    return;
  }
  if (position == threads.size() && footerShown_ && !model_->isLoadingMoreHistory()) {
    logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::threadsLoadMoreClicked, Surface::conversation);
    model_->spawn(model_->loadMoreHistory(currentSearchTerm(), false), "history next page");
  }
}

std::string ConversationHistoryListView::currentSearchTerm() const {
  return callbacks_.searchTerm ? callbacks_.searchTerm() : std::string();
}

void ConversationHistoryListView::refresh() {
  refreshItems();
  // Without rows the scroller itself is the Tab stop, and then shows the focus ring (the rows show their own).
  if (shownRows_.empty()) {
    gtk_widget_add_css_class(widgets_.scroller, "without-rows");
  } else {
    gtk_widget_remove_css_class(widgets_.scroller, "without-rows");
  }
  refreshOverlay();
  refreshSelection();
}

void ConversationHistoryListView::refreshItems() {
  const auto& threads = model_->historyThreads();
  const bool footer = model_->historyHasMore();
  const bool keepsPrefix = shownRows_.size() <= threads.size() &&
                           std::equal(shownRows_.begin(), shownRows_.end(), threads.begin(),
                                      [](const ShownRow& shown, const ConversationHistorySummary& row) { return shown.id == row.id.rawValue(); });
  // A next page appends: the rows on screen stay, only the new ones (and the footer) are made.
  const guint keep = keepsPrefix ? static_cast<guint>(shownRows_.size()) : 0;
  // A row kept whose thread reads otherwise now (its first message became its title, it got a name, it was updated) is
  // bound again, so it says what the header says.
  for (guint index = 0; index < keep; ++index) {
    auto texts = rowTexts(threads[index]);
    if (texts == shownRows_[index].texts) continue;
    shownRows_[index].texts = std::move(texts);
    const char* const rebound[] = {shownRows_[index].id.c_str(), nullptr};
    gtk_string_list_splice(items_, index, 1, rebound);
  }
  std::vector<const char*> added;
  for (std::size_t index = keep; index < threads.size(); ++index) added.push_back(threads[index].id.rawValue().c_str());
  if (footer) added.push_back(kHistoryFooterItem);
  added.push_back(nullptr);
  const guint removed = static_cast<guint>(shownRows_.size() + (footerShown_ ? 1 : 0)) - keep;
  if (removed == 0 && added.size() == 1) return;
  if (removed == 1 && footerShown_ && footer && added.size() == 2) {
    // Only the footer's content changed (the button or the progress indicator): bind it again.
    gtk_string_list_splice(items_, keep, 1, added.data());
    return;
  }
  gtk_string_list_splice(items_, keep, removed, added.data());
  shownRows_.resize(keep);
  for (std::size_t index = keep; index < threads.size(); ++index) {
    shownRows_.push_back({threads[index].id.rawValue(), rowTexts(threads[index])});
  }
  footerShown_ = footer;
}

void ConversationHistoryListView::refreshOverlay() {
  using Launch = AgentRuntimeLaunchState::Case;
  const auto launch = launchState_.kind();
  const bool silent = launch == Launch::unavailable || launch == Launch::failed || launch == Launch::stopped;
  const bool shown = !silent && model_->historyThreads().empty();
  gtk_widget_set_visible(widgets_.stateBox, shown);
  using State = HomeThreadCollectionState::Case;
  const auto state = model_->historyState().kind;
  gtk_widget_set_visible(widgets_.loadingState, shown && (state == State::idle || state == State::loading));
  gtk_widget_set_visible(widgets_.emptyState, shown && state == State::ready);
  // An empty answer to a search says that nothing matched, not that there is no history.
  const char* emptyKey = model_->activeHistorySearchTerm() ? "home.history.noMatches" : "home.history.empty";
  gtk_label_set_text(GTK_LABEL(widgets_.emptyState), conversationWindowText(emptyKey, language_).c_str());
  gtk_widget_set_visible(widgets_.failedState, shown && state == State::failed);
}

void ConversationHistoryListView::refreshSelection() {
  guint selected = GTK_INVALID_LIST_POSITION;
  if (const auto& id = model_->selectedThreadID()) {
    for (std::size_t index = 0; index < shownRows_.size(); ++index) {
      if (shownRows_[index].id == id->rawValue()) selected = static_cast<guint>(index);
    }
  }
  if (gtk_single_selection_get_selected(selection_) != selected) gtk_single_selection_set_selected(selection_, selected);
  for (GtkListItem* item : boundItems_) showSelection(item);
}

void ConversationHistoryListView::showSelection(GtkListItem* item) const {
  const auto* parts = historyRowPartsOf(item);
  if (!parts->row) return;
  const auto& selected = model_->selectedThreadID();
  parts->row->setSelected(!parts->threadID.empty() && selected && selected->rawValue() == parts->threadID);
}

}  // namespace wayfern
