#pragma once
// Runs a callback on each click of a GtkButton; the callback lives as long as the button. Main thread.
#include <functional>

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

void onSettingsButtonClicked(GtkWidget* button, std::function<void()> callback);

}  // namespace wayfern
