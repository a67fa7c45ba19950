#include "app/companion/header/companion_header_widgets.hpp"

#include <gtk/gtk.h>

#include "app/companion/header/companion_header_model.hpp"

namespace wayfern {

void onCompanionHeaderClick(GtkWidget* button, std::weak_ptr<bool> alive, std::function<void()> action) {
  auto* handler = new std::function<void()>([alive = std::move(alive), action = std::move(action)] {
    if (alive.lock()) action();
  });
  g_signal_connect_data(
      button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) { (*static_cast<std::function<void()>*>(data))(); }),
      handler, +[](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); }, GConnectFlags{});
}

void setCompanionHeaderInert(GtkWidget* widget, bool inert) {
  gtk_widget_set_sensitive(widget, !inert);
  gtk_widget_set_can_target(widget, !inert);
  gtk_accessible_update_state(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_STATE_HIDDEN, inert, -1);
}

void followCompanionHistoryPresentation(CompanionHeaderModel& model, GtkWidget* widget,
                                        void (*apply)(GtkWidget* widget, bool presented)) {
  GWeakRef* weak = g_new0(GWeakRef, 1);
  g_weak_ref_init(weak, widget);
  std::shared_ptr<GWeakRef> reference(weak, [](GWeakRef* ref) {
    g_weak_ref_clear(ref);
    g_free(ref);
  });
  // The model calls its own observers, so it is there whenever this one runs.
  model.addObserver([reference, owner = &model, apply](CompanionHeaderModel::Property property) {
    if (property != CompanionHeaderModel::Property::historyPresented) return;
    auto* followed = static_cast<GtkWidget*>(g_weak_ref_get(reference.get()));
    if (followed == nullptr) return;
    apply(followed, owner->isHistoryPresented());
    g_object_unref(followed);
  });
  apply(widget, model.isHistoryPresented());
}

}  // namespace wayfern
