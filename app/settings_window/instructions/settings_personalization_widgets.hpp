#pragma once
// The small widgets both sections of the personalization page are made of: a wrapping text at the
// leading edge, the "settings.personalization.learnMore" link, and taking a section's root widget out
// of whatever shows it. Main thread.
#include <functional>
#include <string>

#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

// A label that wraps at word boundaries (inside a long word where it must), in the style of `cssClass`.
GtkWidget* settingsWrappingLabel(const std::string& text, const char* cssClass);
// The help link: a plain text button in the link style; `open` runs once per click.
GtkWidget* settingsLearnMoreLink(WayfernLanguage language, std::function<void()> open);
// Removes `widget` from its parent, a window, a box or any other; nothing without one.
void settingsDetachFromParent(GtkWidget* widget);

}  // namespace wayfern
