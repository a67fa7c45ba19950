#pragma once
// Small GTK pieces the header's views share. Main thread only.
#include <functional>
#include <memory>

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class CompanionHeaderModel;

// Runs `action` on each click of `button` while `alive` (its view) exists.
void onCompanionHeaderClick(GtkWidget* button, std::weak_ptr<bool> alive, std::function<void()> action);

// Inert while `inert`: no pointer input, no control enabled, hidden from accessibility clients.
void setCompanionHeaderInert(GtkWidget* widget, bool inert);

// Calls `apply` with `widget` and whether the history sheet is shown, now and at each change, for as
// long as the widget lives.
void followCompanionHistoryPresentation(CompanionHeaderModel& model, GtkWidget* widget,
                                        void (*apply)(GtkWidget* widget, bool presented));

}  // namespace wayfern
