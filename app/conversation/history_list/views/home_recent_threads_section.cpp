#include "app/conversation/history_list/views/home_recent_threads_section.hpp"

#include "app/conversation/history_list/home_text.hpp"
#include "app/conversation/history_list/home_thread_display_title.hpp"
#include "app/conversation/history_list/views/home_history_palette.hpp"
#include "app/conversation/history_list/views/home_thread_application_icon.hpp"
#include "app/conversation/history_list/views/home_thread_timestamp_label.hpp"

namespace wayfern {

namespace {

bool runtimeIsDown(const AgentRuntimeLaunchState& state) {
  using Case = AgentRuntimeLaunchState::Case;
  return state.kind() == Case::unavailable || state.kind() == Case::failed || state.kind() == Case::stopped;
}

GtkWidget* labelOf(const std::string& text, const char* cssClass) {
  auto* label = gtk_label_new(text.c_str());
  gtk_widget_add_css_class(label, cssClass);
  return label;
}

}  // namespace

HomeRecentThreadsSection* HomeRecentThreadsSection::of(GtkWidget* widget) {
  return static_cast<HomeRecentThreadsSection*>(g_object_get_data(G_OBJECT(widget), "home-recent-threads-section"));
}

HomeRecentThreadsSection::Content HomeRecentThreadsSection::contentFor(const HomeRecentThreadsSectionInputs& inputs) {
  if (runtimeIsDown(inputs.runtimeLaunchState)) return Content::disabledRows;
  switch (inputs.state.kind) {
    case HomeThreadCollectionState::Case::idle:
    case HomeThreadCollectionState::Case::loading:
      return Content::loading;
    case HomeThreadCollectionState::Case::failed:
      return Content::failed;
    case HomeThreadCollectionState::Case::ready:
      return inputs.threads.empty() ? Content::empty : Content::rows;
  }
  return Content::loading;
}

GtkWidget* HomeRecentThreadsSection::make(HomeRecentThreadsSectionInputs inputs, Actions actions,
                                          HomeThreadTimestampLocale locale) {
  auto* section = new HomeRecentThreadsSection(std::move(inputs), std::move(actions), std::move(locale));
  g_object_set_data_full(G_OBJECT(section->root_), "home-recent-threads-section", section,
                         [](gpointer data) { delete static_cast<HomeRecentThreadsSection*>(data); });
  return section->root_;
}

HomeRecentThreadsSection::HomeRecentThreadsSection(HomeRecentThreadsSectionInputs inputs, Actions actions,
                                                   HomeThreadTimestampLocale locale)
    : root_(gtk_box_new(GTK_ORIENTATION_VERTICAL, 16)),
      contentBox_(gtk_box_new(GTK_ORIENTATION_VERTICAL, 16)),
      inputs_(std::move(inputs)),
      actions_(std::move(actions)),
      locale_(std::move(locale)) {
  installHomeHistoryStyle();
  gtk_widget_add_css_class(root_, "home-recent-card");
  auto* header = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  title_ = labelOf(homeText("home.recent.title", locale_.language), "home-recent-title");
  gtk_widget_set_hexpand(title_, TRUE);
  gtk_label_set_xalign(GTK_LABEL(title_), 0);
  gtk_box_append(GTK_BOX(header), title_);
  viewAll_ = gtk_button_new_with_label(homeText("home.recent.viewAll", locale_.language).c_str());
  gtk_widget_add_css_class(viewAll_, "home-recent-view-all");
  g_signal_connect(viewAll_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                     auto* self = static_cast<HomeRecentThreadsSection*>(data);
                     if (self->actions_.viewAll) self->actions_.viewAll();
                   }),
                   this);
  gtk_box_append(GTK_BOX(header), viewAll_);
  gtk_box_append(GTK_BOX(root_), header);
  gtk_box_append(GTK_BOX(root_), contentBox_);
  rebuild();
}

void HomeRecentThreadsSection::update(HomeRecentThreadsSectionInputs inputs) {
  inputs_ = std::move(inputs);
  rebuild();
}

void HomeRecentThreadsSection::setLocale(HomeThreadTimestampLocale locale) {
  locale_ = std::move(locale);
  gtk_label_set_text(GTK_LABEL(title_), homeText("home.recent.title", locale_.language).c_str());
  gtk_button_set_label(GTK_BUTTON(viewAll_), homeText("home.recent.viewAll", locale_.language).c_str());
  rebuild();
}

GtkWidget* HomeRecentThreadsSection::stateView(const char* icon, const char* title, const char* titleClass,
                                               const char* detail) {
  auto* view = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_add_css_class(view, "home-recent-state");
  gtk_widget_set_valign(view, GTK_ALIGN_CENTER);
  GtkWidget* image = gtk_image_new_from_icon_name(icon);
  gtk_accessible_update_state(GTK_ACCESSIBLE(image), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  gtk_box_append(GTK_BOX(view), image);
  auto* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  gtk_box_append(GTK_BOX(texts), labelOf(homeText(title, locale_.language), titleClass));
  gtk_box_append(GTK_BOX(texts), labelOf(homeText(detail, locale_.language), "home-recent-state-detail"));
  gtk_box_append(GTK_BOX(view), texts);
  return view;
}

GtkWidget* HomeRecentThreadsSection::rowFor(const ConversationHistorySummary& thread) {
  auto* button = gtk_button_new();
  gtk_widget_add_css_class(button, "home-recent-row");
  auto* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_widget_set_size_request(row, -1, 38);
  const auto* application = thread.targetApplicationResolution.application();
  gtk_box_append(GTK_BOX(row), HomeThreadApplicationIcon::make(application ? std::optional(*application) : std::nullopt, 28));
  auto* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 3);
  gtk_widget_set_valign(texts, GTK_ALIGN_CENTER);
  auto* title = labelOf(displayTitle(thread, locale_.language), "home-recent-row-title");
  gtk_label_set_xalign(GTK_LABEL(title), 0);
  gtk_label_set_single_line_mode(GTK_LABEL(title), TRUE);
  gtk_label_set_ellipsize(GTK_LABEL(title), PANGO_ELLIPSIZE_END);
  gtk_box_append(GTK_BOX(texts), title);
  auto* time = HomeThreadTimestampLabel::make(thread.updatedAt, locale_);
  gtk_widget_add_css_class(time, "home-recent-row-time");
  gtk_box_append(GTK_BOX(texts), time);
  gtk_widget_set_hexpand(texts, TRUE);
  gtk_box_append(GTK_BOX(row), texts);
  // The theme's right-to-left form of the arrow, which GTK takes in a right-to-left row, points left.
  auto* chevron = gtk_image_new_from_icon_name("go-next-symbolic");
  gtk_widget_add_css_class(chevron, "home-recent-row-chevron");
  gtk_accessible_update_state(GTK_ACCESSIBLE(chevron), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  gtk_box_append(GTK_BOX(row), chevron);
  gtk_button_set_child(GTK_BUTTON(button), row);
  // Read as its title and time, which the row's child does not give the button by itself.
  gtk_accessible_update_relation(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_RELATION_LABELLED_BY, title, time, nullptr, -1);
  auto* id = new ThreadID(thread.id);
  g_object_set_data_full(G_OBJECT(button), "home-recent-thread", id, [](gpointer data) { delete static_cast<ThreadID*>(data); });
  g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkButton* clicked, gpointer data) {
                     auto* self = static_cast<HomeRecentThreadsSection*>(data);
                     const auto* opened = static_cast<ThreadID*>(g_object_get_data(G_OBJECT(clicked), "home-recent-thread"));
                     if (self->actions_.openThread) self->actions_.openThread(*opened);
                   }),
                   this);
  return button;
}

void HomeRecentThreadsSection::rebuild() {
  while (auto* child = gtk_widget_get_first_child(contentBox_)) gtk_box_remove(GTK_BOX(contentBox_), child);
  rows_.clear();
  retry_ = nullptr;
  gtk_widget_set_visible(viewAll_, !inputs_.threads.empty());
  const auto content = contentFor(inputs_);
  if (content == Content::rows || content == Content::disabledRows) {
    for (const auto& thread : inputs_.threads) {
      auto* row = rowFor(thread);
      gtk_widget_set_sensitive(row, content == Content::rows);
      rows_.push_back(row);
      gtk_box_append(GTK_BOX(contentBox_), row);
    }
    return;
  }
  if (content == Content::loading) {
    auto* view = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_widget_add_css_class(view, "home-recent-state");
    gtk_widget_set_valign(view, GTK_ALIGN_CENTER);
    auto* spinner = gtk_spinner_new();
    gtk_spinner_start(GTK_SPINNER(spinner));
    // The words beside it say what is loading.
    gtk_accessible_update_state(GTK_ACCESSIBLE(spinner), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
    gtk_box_append(GTK_BOX(view), spinner);
    gtk_box_append(GTK_BOX(view), labelOf(homeText("home.recent.loading", locale_.language), "home-recent-loading"));
    gtk_box_append(GTK_BOX(contentBox_), view);
    return;
  }
  if (content == Content::empty) {
    gtk_box_append(GTK_BOX(contentBox_), stateView("user-available-symbolic", "home.recent.empty.title",
                                                   "home-recent-state-title", "home.recent.empty.detail"));
    return;
  }
  auto* failed = stateView("dialog-warning-symbolic", "home.recent.failed.title", "home-recent-state-failed-title",
                           "home.recent.failed.detail");
  retry_ = gtk_button_new_with_label(homeText("common.retry", locale_.language).c_str());
  gtk_widget_add_css_class(retry_, "home-recent-retry");
  gtk_widget_set_halign(retry_, GTK_ALIGN_CENTER);
  g_signal_connect(retry_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                     auto* self = static_cast<HomeRecentThreadsSection*>(data);
                     if (self->actions_.retry) self->actions_.retry();
                   }),
                   this);
  gtk_box_append(GTK_BOX(failed), retry_);
  gtk_box_append(GTK_BOX(contentBox_), failed);
}

}  // namespace wayfern
