#include "app/companion/header/companion_header_history_view.hpp"

#include <gtk/gtk.h>

#include "app/companion/header/companion_header_text.hpp"
#include "app/companion/header/companion_header_widgets.hpp"
#include "app/companion/header/companion_history_thread_row.hpp"
#include "app/companion/hosts/companion_conversation_switch_controller.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "app/shared_ui/toolkit_part_names/toolkit_part_names.hpp"

namespace wayfern {
namespace {

using Interaction = CorvaneTalvoTelemetryInteraction;

constexpr const char* kLoadingPage = "loading";
constexpr const char* kEmptyPage = "empty";
constexpr const char* kFailurePage = "failure";
constexpr const char* kListPage = "list";

GtkWidget* labelWithClass(const char* cssClass) {
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_widget_add_css_class(label, cssClass);
  return label;
}

// A stack centred in the space it is given, 12 apart, with a margin of 24.
GtkWidget* centredState() {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
  for (auto* margin : {gtk_widget_set_margin_start, gtk_widget_set_margin_end, gtk_widget_set_margin_top,
                       gtk_widget_set_margin_bottom}) {
    margin(box, 24);
  }
  return box;
}

GtkWidget* iconOf(const char* name, int size, const char* cssClass) {
  GtkWidget* icon = gtk_image_new_from_icon_name(name);
  gtk_image_set_pixel_size(GTK_IMAGE(icon), size);
  if (cssClass) gtk_widget_add_css_class(icon, cssClass);
  gtk_accessible_update_state(GTK_ACCESSIBLE(icon), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  return icon;
}

}  // namespace

CompanionHeaderHistoryView::CompanionHeaderHistoryView(Parts parts) : parts_(std::move(parts)) {
  root_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  g_object_ref_sink(root_);
  gtk_widget_add_css_class(root_, "companion-history-view");
  makeStates();
  const std::weak_ptr<bool> alive = alive_;
  parts_.model->addObserver([alive, this](CompanionHeaderModel::Property property) {
    if (property == CompanionHeaderModel::Property::historyFocusRequestGeneration) return;
    if (alive.lock()) refresh();
  });
  parts_.conversationSwitchController->addStateObserver([alive, this] {
    if (alive.lock()) refresh();
  });
  refresh();
}

CompanionHeaderHistoryView::~CompanionHeaderHistoryView() {
  alive_.reset();
  g_object_unref(root_);
}

void CompanionHeaderHistoryView::makeStates() {
  const std::weak_ptr<bool> alive = alive_;
  states_.stack = gtk_stack_new();
  gtk_widget_set_vexpand(states_.stack, TRUE);
  gtk_widget_set_hexpand(states_.stack, TRUE);
  gtk_box_append(GTK_BOX(root_), states_.stack);

  states_.loading = gtk_spinner_new();
  gtk_widget_set_halign(states_.loading, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(states_.loading, GTK_ALIGN_CENTER);
  gtk_stack_add_named(GTK_STACK(states_.stack), states_.loading, kLoadingPage);

  GtkWidget* empty = centredState();
  gtk_box_append(GTK_BOX(empty), iconOf("document-open-recent-symbolic", 80, "companion-history-empty-image"));
  states_.emptyText = labelWithClass("companion-history-empty-text");
  gtk_box_append(GTK_BOX(empty), states_.emptyText);
  gtk_stack_add_named(GTK_STACK(states_.stack), empty, kEmptyPage);

  GtkWidget* failure = centredState();
  gtk_box_append(GTK_BOX(failure), iconOf("dialog-warning-symbolic", 26, "companion-history-failed-icon"));
  states_.failedText = labelWithClass("companion-history-failed-text");
  gtk_label_set_wrap(GTK_LABEL(states_.failedText), TRUE);
  gtk_label_set_justify(GTK_LABEL(states_.failedText), GTK_JUSTIFY_CENTER);
  gtk_box_append(GTK_BOX(failure), states_.failedText);
  states_.retryCatalog = gtk_button_new_with_label("");
  gtk_widget_set_halign(states_.retryCatalog, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(failure), states_.retryCatalog);
  gtk_stack_add_named(GTK_STACK(states_.stack), failure, kFailurePage);

  GtkWidget* scroller = list_.scroller = gtk_scrolled_window_new();
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_has_frame(GTK_SCROLLED_WINDOW(scroller), FALSE);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  list_.rows = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  gtk_box_append(GTK_BOX(column), list_.rows);
  list_.loadMore = gtk_button_new();
  gtk_widget_add_css_class(list_.loadMore, "companion-history-footer");
  GtkWidget* loadMoreRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 7);
  gtk_widget_set_halign(loadMoreRow, GTK_ALIGN_CENTER);
  list_.loadMoreSpinner = gtk_spinner_new();
  list_.loadMoreLabel = gtk_label_new(nullptr);
  gtk_box_append(GTK_BOX(loadMoreRow), list_.loadMoreSpinner);
  gtk_box_append(GTK_BOX(loadMoreRow), list_.loadMoreLabel);
  gtk_button_set_child(GTK_BUTTON(list_.loadMore), loadMoreRow);
  gtk_box_append(GTK_BOX(column), list_.loadMore);
  list_.retryFooter = gtk_button_new();
  gtk_widget_add_css_class(list_.retryFooter, "companion-history-footer");
  GtkWidget* retryRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 7);
  gtk_widget_set_halign(retryRow, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(retryRow), iconOf("view-refresh-symbolic", 12, nullptr));
  list_.retryFooterLabel = gtk_label_new(nullptr);
  gtk_box_append(GTK_BOX(retryRow), list_.retryFooterLabel);
  gtk_button_set_child(GTK_BUTTON(list_.retryFooter), retryRow);
  gtk_box_append(GTK_BOX(column), list_.retryFooter);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), column);
  gtk_stack_add_named(GTK_STACK(states_.stack), scroller, kListPage);

  strip_.box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_add_css_class(strip_.box, "companion-history-strip");
  strip_.spinner = gtk_spinner_new();
  strip_.icon = iconOf("dialog-warning-symbolic", 14, "companion-history-strip-icon");
  strip_.text = labelWithClass("companion-history-strip-text");
  gtk_label_set_wrap(GTK_LABEL(strip_.text), TRUE);
  gtk_label_set_xalign(GTK_LABEL(strip_.text), 0);
  gtk_widget_set_hexpand(strip_.text, TRUE);
  strip_.retrySwitch = gtk_button_new_with_label("");
  gtk_widget_set_margin_start(strip_.retrySwitch, 4);
  for (GtkWidget* child : {strip_.spinner, strip_.icon, strip_.text, strip_.retrySwitch})
    gtk_box_append(GTK_BOX(strip_.box), child);
  gtk_box_append(GTK_BOX(root_), strip_.box);

  const auto retryCatalog = [this] {
    logTelemetryInteraction(Interaction::threadsRetryClicked, Surface::companion);
    parts_.model->spawn(parts_.model->reloadHistory(false, false));
  };
  onCompanionHeaderClick(states_.retryCatalog, alive, retryCatalog);
  onCompanionHeaderClick(list_.retryFooter, alive, retryCatalog);
  onCompanionHeaderClick(list_.loadMore, alive, [this] {
    logTelemetryInteraction(Interaction::threadsLoadMoreClicked, Surface::companion);
    parts_.model->spawn(parts_.model->loadMoreHistory());
  });
  onCompanionHeaderClick(strip_.retrySwitch, alive, [this] {
    logTelemetryInteraction(Interaction::threadResumeRetryClicked, Surface::companion);
    parts_.conversationSwitchController->retry();
  });
}

void CompanionHeaderHistoryView::refresh() {
  const WayfernLanguage language = companionHeaderLanguage(root_);
  const auto& model = *parts_.model;
  content_ = companionHistoryContent(model.historyState(), !model.historyEntries().empty());
  const char* page = kLoadingPage;
  switch (content_) {
    case CompanionHistoryContent::loading:
      break;
    case CompanionHistoryContent::empty:
      page = kEmptyPage;
      break;
    case CompanionHistoryContent::catalogFailure:
      page = kFailurePage;
      break;
    case CompanionHistoryContent::list:
      page = kListPage;
      break;
  }
  gtk_stack_set_visible_child_name(GTK_STACK(states_.stack), page);
  gtk_spinner_set_spinning(GTK_SPINNER(states_.loading), content_ == CompanionHistoryContent::loading);
  refreshTexts(language);
  refreshRows(language);

  const bool loading = model.historyState().kind() == CompanionHeaderHistoryState::Case::loading;
  gtk_widget_set_visible(list_.loadMore, model.historyHasMore());
  gtk_widget_set_sensitive(list_.loadMore, !model.isLoadingMoreHistory() && !loading);
  gtk_widget_set_visible(list_.loadMoreSpinner, model.isLoadingMoreHistory());
  gtk_spinner_set_spinning(GTK_SPINNER(list_.loadMoreSpinner), model.isLoadingMoreHistory());
  gtk_widget_set_visible(list_.retryFooter, model.historyState().kind() == CompanionHeaderHistoryState::Case::failed);
  refreshStrip(language);
}

void CompanionHeaderHistoryView::refreshTexts(WayfernLanguage language) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(states_.loading), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 companionHeaderText("companion.header.history.loading", language).c_str(), -1);
  gtk_label_set_text(GTK_LABEL(states_.emptyText),
                     companionHeaderText("companion.header.history.empty", language).c_str());
  gtk_label_set_text(GTK_LABEL(states_.failedText),
                     companionHeaderText("companion.header.history.failed", language).c_str());
  const std::string retry = companionHeaderText("common.retry", language);
  gtk_button_set_label(GTK_BUTTON(states_.retryCatalog), retry.c_str());
  gtk_button_set_label(GTK_BUTTON(strip_.retrySwitch), retry.c_str());
  gtk_label_set_text(GTK_LABEL(list_.retryFooterLabel), retry.c_str());
  gtk_label_set_text(GTK_LABEL(list_.loadMoreLabel), companionHeaderText("home.history.loadMore", language).c_str());
  nameScrolledWindowParts(list_.scroller, companionHeaderText("home.history.list.accessibilityLabel", language));
}

void CompanionHeaderHistoryView::refreshRows(WayfernLanguage language) {
  ShownRows wanted{parts_.model->historyEntries(), parts_.currentThreadID ? parts_.currentThreadID() : std::nullopt,
                   language};
  if (shownRows_ != wanted) {
    while (GtkWidget* child = gtk_widget_get_first_child(list_.rows)) gtk_box_remove(GTK_BOX(list_.rows), child);
    rows_.clear();
    const HomeThreadTimestampLocale locale = homeThreadTimestampLocale(language);
    const std::weak_ptr<bool> alive = alive_;
    for (const auto& entry : wanted.entries) {
      GtkWidget* row = CompanionHistoryThreadRow::make(entry, entry.id == wanted.current, locale);
      onCompanionHeaderClick(row, alive, [this, id = entry.id] { openThread(id); });
      gtk_box_append(GTK_BOX(list_.rows), row);
      rows_.emplace_back(entry.id, row);
    }
    shownRows_ = std::move(wanted);
  }
  const bool blocked = parts_.conversationSwitchController->state().blocksConversationSwitch();
  for (const auto& [id, row] : rows_) gtk_widget_set_sensitive(row, !blocked);
}

void CompanionHeaderHistoryView::refreshStrip(WayfernLanguage language) {
  const auto strip = companionHistorySwitchStrip(parts_.conversationSwitchController->state());
  gtk_widget_set_visible(strip_.box, strip.kind != CompanionHistorySwitchStrip::Kind::none);
  const bool progress = strip.kind == CompanionHistorySwitchStrip::Kind::progress;
  gtk_widget_set_visible(strip_.spinner, progress);
  gtk_spinner_set_spinning(GTK_SPINNER(strip_.spinner), progress);
  gtk_widget_set_visible(strip_.icon, strip.kind == CompanionHistorySwitchStrip::Kind::failure);
  gtk_widget_set_visible(strip_.retrySwitch, strip.kind == CompanionHistorySwitchStrip::Kind::failure);
  gtk_label_set_text(GTK_LABEL(strip_.text),
                     strip.textKey.empty() ? "" : companionHeaderText(strip.textKey, language).c_str());
}

void CompanionHeaderHistoryView::openThread(const ThreadID& thread) {
  logTelemetryInteraction(Interaction::openThread, Surface::companion);
  parts_.conversationSwitchController->switchToThread(thread);
}

GtkWidget* CompanionHeaderHistoryView::widgetFor(const CompanionHistoryFocusedControl& control) const {
  using Case = CompanionHistoryFocusedControl::Case;
  switch (control.kind) {
    case Case::close:
      return nullptr;
    case Case::thread:
      for (const auto& [id, row] : rows_) {
        if (id == control.threadID) return row;
      }
      return nullptr;
    case Case::loadMore:
      return list_.loadMore;
    case Case::retryCatalog:
      return content_ == CompanionHistoryContent::catalogFailure ? states_.retryCatalog : list_.retryFooter;
    case Case::retrySwitch:
      return strip_.retrySwitch;
  }
  return nullptr;
}

std::optional<CompanionHistoryFocusedControl> CompanionHeaderHistoryView::controlOf(GtkWidget* widget) const {
  using Control = CompanionHistoryFocusedControl;
  for (; widget != nullptr && widget != root_; widget = gtk_widget_get_parent(widget)) {
    for (const auto& [id, row] : rows_) {
      if (row == widget) return Control::thread(id);
    }
    if (widget == list_.loadMore) return Control::loadMore();
    if (widget == states_.retryCatalog || widget == list_.retryFooter) return Control::retryCatalog();
    if (widget == strip_.retrySwitch) return Control::retrySwitch();
  }
  return std::nullopt;
}

std::string CompanionHeaderHistoryView::stripText() const {
  return gtk_widget_get_visible(strip_.box) ? gtk_label_get_text(GTK_LABEL(strip_.text)) : "";
}

}  // namespace wayfern
