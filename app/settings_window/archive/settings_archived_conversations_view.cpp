#include "app/settings_window/archive/settings_archived_conversations_view.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "app/conversation/history_list/views/home_history_search_field.hpp"
#include "app/conversation/history_list/views/home_history_thread_action_menu.hpp"
#include "app/conversation/history_list/views/home_history_thread_row.hpp"
#include "app/settings_window/archive/settings_archived_conversations_style_sheet.hpp"
#include "app/settings_window/archive/settings_archived_conversations_text.hpp"
#include "app/settings_window/controls/settings_action_button_style.hpp"
#include "app/settings_window/controls/settings_button_click.hpp"
#include "app/settings_window/controls/settings_card.hpp"
#include "app/settings_window/style/settings_icons.hpp"
#include "app/settings_window/style/settings_style_sheet.hpp"

namespace wayfern {

namespace {

constexpr int kArchivedListMinimumHeight = 148;
constexpr int kArchivedRowMinimumHeight = 54;
constexpr int kArchivedRowSpacing = 10;
constexpr int kArchivedFooterInset = 12;
constexpr int kArchivedSmallSpinner = 16;
constexpr int kArchivedRegularSpinner = 24;
constexpr std::size_t kArchivedRowsPerBuild = 10;

GtkWidget* archivedViewLabel(const std::string& text, const char* cssClass) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_widget_add_css_class(label, cssClass);
  return label;
}

GtkWidget* archivedViewSpinner(int side) {
  GtkWidget* spinner = gtk_spinner_new();
  gtk_widget_set_size_request(spinner, side, side);
  gtk_spinner_start(GTK_SPINNER(spinner));
  return spinner;
}

void archivedViewClear(GtkWidget* box) {
  while (GtkWidget* child = gtk_widget_get_first_child(box)) gtk_box_remove(GTK_BOX(box), child);
}

}  // namespace

SettingsArchivedConversationsView::SettingsArchivedConversationsView(
    std::unique_ptr<SettingsArchivedConversationsPageModel> model, WayfernLanguage language, HomeThreadTimestampLabel::Now now)
    : model_(std::move(model)),
      language_(language),
      timestampLocale_(homeThreadTimestampLocale(language)),
      now_(std::move(now)) {
  SettingsStyleSheet::apply();
  SettingsArchivedConversationsStyleSheet::apply();
  g_object_ref_sink(scroll_.widget());

  // The search card: the shared history search field.
  widgets_.search = HomeHistorySearchField::make([this](const std::string& term) { model_->setSearchTerm(term); }, language_);
  gtk_widget_set_hexpand(widgets_.search, TRUE);
  gtk_widget_set_valign(HomeHistorySearchField::of(widgets_.search)->text(), GTK_ALIGN_CENTER);
  scroll_.append(SettingsCard::make(SettingsCard::Style::compact, widgets_.search));

  // The list card: the rows and the footer, at least 148 high, with the state overlay centred over them.
  GtkWidget* stack = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_valign(stack, GTK_ALIGN_START);
  widgets_.rows = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  widgets_.footer = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_append(GTK_BOX(stack), widgets_.rows);
  gtk_box_append(GTK_BOX(stack), widgets_.footer);
  widgets_.listArea = static_cast<GtkWidget*>(g_object_new(GTK_TYPE_OVERLAY, "accessible-role", GTK_ACCESSIBLE_ROLE_GENERIC, nullptr));
  gtk_widget_set_hexpand(widgets_.listArea, TRUE);
  gtk_widget_set_size_request(widgets_.listArea, -1, kArchivedListMinimumHeight);
  gtk_overlay_set_child(GTK_OVERLAY(widgets_.listArea), stack);
  widgets_.overlayHolder = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_halign(widgets_.overlayHolder, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(widgets_.overlayHolder, GTK_ALIGN_CENTER);
  gtk_overlay_add_overlay(GTK_OVERLAY(widgets_.listArea), widgets_.overlayHolder);
  scroll_.append(SettingsCard::make(SettingsCard::Style::spacious, widgets_.listArea));

  GtkAdjustment* scrolled = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroll_.widget()));
  for (const char* signal : {"changed", "value-changed"}) {
    g_signal_connect_swapped(scrolled, signal, G_CALLBACK(+[](gpointer data) {
                               static_cast<SettingsArchivedConversationsView*>(data)->scheduleRowBuild();
                             }),
                             this);
  }
  observer_ = model_->addObserver([this] { render(); });
  render();
  model_->appear();
}

SettingsArchivedConversationsView::~SettingsArchivedConversationsView() {
  alert_.reset();
  model_->removeObserver(observer_);
  HomeHistorySearchField::of(widgets_.search)->stopReporting();
  g_signal_handlers_disconnect_by_data(gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroll_.widget())), this);
  if (pendingRowBuild_) g_source_remove(pendingRowBuild_);
  // Load more, retry and restore go on; the load task and the list's observation end with the page.
  model_->disappear();
  g_object_unref(scroll_.widget());
}

GtkWidget* SettingsArchivedConversationsView::searchField() const {
  return HomeHistorySearchField::of(widgets_.search)->text();
}

void SettingsArchivedConversationsView::render() {
  renderRows(model_->rows(language_));
  renderFooter(model_->footer());
  renderOverlay(model_->overlay());
  renderAlert();
}

void SettingsArchivedConversationsView::renderOverlay(SettingsArchivedConversationsOverlay overlay) {
  if (shownOverlay_ == overlay) return;
  shownOverlay_ = overlay;
  archivedViewClear(widgets_.overlayHolder);
  widgets_.retry = nullptr;
  switch (overlay) {
    case SettingsArchivedConversationsOverlay::none:
      break;
    case SettingsArchivedConversationsOverlay::loading: {
      GtkWidget* loading = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
      GtkWidget* spinner = archivedViewSpinner(kArchivedRegularSpinner);
      gtk_widget_set_halign(spinner, GTK_ALIGN_CENTER);
      gtk_box_append(GTK_BOX(loading), spinner);
      gtk_box_append(GTK_BOX(loading), archivedViewLabel(settingsArchivedConversationsText("home.history.loading", language_),
                                                         "settings-archive-secondary"));
      gtk_box_append(GTK_BOX(widgets_.overlayHolder), loading);
      break;
    }
    case SettingsArchivedConversationsOverlay::empty:
      gtk_box_append(GTK_BOX(widgets_.overlayHolder), archivedViewLabel(settingsArchivedConversationsText("home.history.empty", language_),
                                                                        "settings-archive-secondary"));
      break;
    case SettingsArchivedConversationsOverlay::failed: {
      GtkWidget* failure = gtk_box_new(GTK_ORIENTATION_VERTICAL, 10);
      GtkWidget* title = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
      gtk_widget_set_halign(title, GTK_ALIGN_CENTER);
      gtk_box_append(GTK_BOX(title), gtk_image_new_from_icon_name(settingsIconName("exclamationmark.triangle.fill")));
      gtk_box_append(GTK_BOX(title), archivedViewLabel(settingsArchivedConversationsText("home.history.failed.title", language_),
                                                       "settings-archive-failure-title"));
      gtk_widget_add_css_class(title, "settings-archive-failure-title");
      gtk_box_append(GTK_BOX(failure), title);
      gtk_box_append(GTK_BOX(failure), archivedViewLabel(settingsArchivedConversationsText("home.history.failed.detail", language_),
                                                         "settings-archive-failure-detail"));
      widgets_.retry = SettingsActionButtonStyle::button(settingsArchivedConversationsText("common.retry", language_),
                                                         SettingsActionButtonStyle::Role::standard);
      gtk_widget_set_halign(widgets_.retry, GTK_ALIGN_CENTER);
      onSettingsButtonClicked(widgets_.retry, [this] { model_->retry(); });
      gtk_box_append(GTK_BOX(failure), widgets_.retry);
      gtk_box_append(GTK_BOX(widgets_.overlayHolder), failure);
      break;
    }
  }
  gtk_widget_set_visible(widgets_.overlayHolder, overlay != SettingsArchivedConversationsOverlay::none);
}

void SettingsArchivedConversationsView::renderRows(std::vector<SettingsArchivedConversationRow> rows) {
  if (rows == shownRows_) return;
  shownRows_ = std::move(rows);
  // As many rows as were built again, so that a change of one row leaves the view where it was.
  const std::size_t built = rowWidgets_.size();
  archivedViewClear(widgets_.rows);
  restoreButtons_.clear();
  actionMenus_.clear();
  rowWidgets_.clear();
  buildRowsNearView(built);
}

void SettingsArchivedConversationsView::scheduleRowBuild() {
  if (pendingRowBuild_ || rowWidgets_.size() == shownRows_.size()) return;
  pendingRowBuild_ = g_idle_add(+[](gpointer data) {
    auto* self = static_cast<SettingsArchivedConversationsView*>(data);
    self->pendingRowBuild_ = 0;
    self->buildRowsNearView();
    return G_SOURCE_REMOVE;
  }, this);
}

void SettingsArchivedConversationsView::buildRowsNearView(std::size_t atLeast) {
  // Enough rows, each at least its minimum height and a separator high, to reach one screen below the
  // view; taller rows reach further. Before the first layout, the first few.
  GtkAdjustment* scrolled = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroll_.widget()));
  const double page = gtk_adjustment_get_page_size(scrolled);
  std::size_t wanted = kArchivedRowsPerBuild;
  if (page > 0) {
    const graphene_point_t origin{0, 0};
    graphene_point_t rowsTop{0, 0};
    if (!gtk_widget_compute_point(widgets_.rows, scroll_.column(), &origin, &rowsTop)) rowsTop.y = 0;
    const double reach = gtk_adjustment_get_value(scrolled) + 2 * page - rowsTop.y;
    wanted = reach > 0 ? static_cast<std::size_t>(std::ceil(reach / (kArchivedRowMinimumHeight + 1))) : 0;
  }
  const std::size_t end = std::min(shownRows_.size(), std::max({atLeast, wanted, rowWidgets_.size()}));
  for (std::size_t index = rowWidgets_.size(); index < end; ++index) {
    const SettingsArchivedConversationRow& row = shownRows_[index];
    GtkWidget* widget = rowWidget(row);
    rowWidgets_.push_back(widget);
    gtk_box_append(GTK_BOX(widgets_.rows), widget);
    if (!row.hasSeparator) continue;
    GtkWidget* separator = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_add_css_class(separator, "settings-archive-separator");
    gtk_widget_set_hexpand(separator, TRUE);
    gtk_box_append(GTK_BOX(widgets_.rows), separator);
  }
  showFooterUnderTheLastRow();
}

void SettingsArchivedConversationsView::showFooterUnderTheLastRow() {
  gtk_widget_set_visible(widgets_.footer, shownFooter_ && *shownFooter_ != SettingsArchivedConversationsFooter::none &&
                                      rowWidgets_.size() == shownRows_.size());
}

GtkWidget* SettingsArchivedConversationsView::rowWidget(const SettingsArchivedConversationRow& row) {
  GtkWidget* widget = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kArchivedRowSpacing);
  gtk_widget_set_size_request(widget, -1, kArchivedRowMinimumHeight);
  GtkWidget* thread = HomeHistoryThreadRow::make(row.summary, false, timestampLocale_, now_);
  gtk_widget_set_valign(thread, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(widget), thread);
  attachActionMenu(widget, row);

  if (row.isRestoring) {
    GtkWidget* spinner = archivedViewSpinner(kArchivedSmallSpinner);
    gtk_widget_set_valign(spinner, GTK_ALIGN_CENTER);
    gtk_box_append(GTK_BOX(widget), spinner);
    restoreButtons_.push_back(nullptr);
    return widget;
  }
  GtkWidget* restore = SettingsActionButtonStyle::button(settingsArchivedConversationsText("home.history.restore", language_),
                                                         SettingsActionButtonStyle::Role::standard);
  gtk_widget_set_valign(restore, GTK_ALIGN_CENTER);
  onSettingsButtonClicked(restore, [this, summary = row.summary] { model_->restore(summary); });
  gtk_box_append(GTK_BOX(widget), restore);
  restoreButtons_.push_back(restore);
  return widget;
}

void SettingsArchivedConversationsView::attachActionMenu(GtkWidget* widget, const SettingsArchivedConversationRow& row) {
  // A secondary click offers the restore as the history's action menu does.
  GtkWidget* menu = HomeHistoryThreadActionMenu::make(
      {.isArchived = true,
       .isPending = row.isRestoring,
       .canArchive = false,
       .archive = {},
       .restore = [this, summary = row.summary] { model_->restore(summary); }},
      language_);
  gtk_widget_set_parent(menu, widget);  // the row's box unparents it as the row goes
  GtkGesture* click = gtk_gesture_click_new();
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), GDK_BUTTON_SECONDARY);
  g_signal_connect(click, "pressed", G_CALLBACK(+[](GtkGestureClick*, int, double, double, gpointer popover) {
                     gtk_popover_popup(GTK_POPOVER(popover));
                   }),
                   menu);
  gtk_widget_add_controller(widget, GTK_EVENT_CONTROLLER(click));
  actionMenus_.push_back(menu);
}

void SettingsArchivedConversationsView::renderFooter(SettingsArchivedConversationsFooter footer) {
  if (shownFooter_ == footer) return;
  shownFooter_ = footer;
  archivedViewClear(widgets_.footer);
  widgets_.loadMore = nullptr;
  showFooterUnderTheLastRow();
  gtk_widget_set_margin_top(widgets_.footer, kArchivedFooterInset);
  gtk_widget_set_margin_bottom(widgets_.footer, kArchivedFooterInset);
  if (footer == SettingsArchivedConversationsFooter::loadingMore) {
    GtkWidget* spinner = archivedViewSpinner(kArchivedRegularSpinner);
    gtk_widget_set_halign(spinner, GTK_ALIGN_CENTER);
    gtk_box_append(GTK_BOX(widgets_.footer), spinner);
  } else if (footer == SettingsArchivedConversationsFooter::loadMoreButton) {
    widgets_.loadMore =
        SettingsActionButtonStyle::button(settingsArchivedConversationsText("home.history.loadMore", language_),
                                          SettingsActionButtonStyle::Role::standard);
    gtk_widget_set_halign(widgets_.loadMore, GTK_ALIGN_CENTER);
    onSettingsButtonClicked(widgets_.loadMore, [this] { model_->loadMore(); });
    gtk_box_append(GTK_BOX(widgets_.footer), widgets_.loadMore);
  }
}

void SettingsArchivedConversationsView::renderAlert() {
  const auto alert = model_->alert(language_);
  if (!alert) {
    alert_.reset();
    return;
  }
  if (alert_) {
    alert_->update(*alert);
    return;
  }
  GtkRoot* root = gtk_widget_get_root(scroll_.widget());
  alert_ = std::make_unique<SettingsArchivedConversationsAlertWindow>(
      *alert, GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr, [this] { model_->confirmAlert(); },
      [this] { model_->setAlertPresented(false); });
}

}  // namespace wayfern
