#pragma once
// The pieces the account page's cards are built from: texts in the page's styles, value rows aligned on
// their first baseline, failure labels, small activity indicators, dividers, the page's symbols and the
// pricing rows with their outward-arrow buttons. Main thread.
#include <functional>
#include <string>
#include <string_view>

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

enum class SettingsAccountTextStyle { title, label, value, detail, failure, notice };

// A label in `style`, at the leading edge.
GtkWidget* settingsAccountText(const std::string& text, SettingsAccountTextStyle style);
// A vertical stack aligned to the leading edge.
GtkWidget* settingsAccountStack(int spacing);
// The label, a flexible space of at least 16 points, then `value`, which takes the value style unless
// its own widgets say otherwise.
GtkWidget* settingsAccountValueRow(const std::string& label, GtkWidget* value);
// `text` after a warning sign, in red.
GtkWidget* settingsAccountFailureLabel(const std::string& text);
// A small spinning indicator in the primary text colour at 0.72.
GtkWidget* settingsAccountActivityIndicator();
GtkWidget* settingsAccountDivider();
// The theme icon for one of the page's symbol names ("doc.on.doc", "arrow.up.right", ...).
GtkWidget* settingsAccountSymbol(std::string_view name, int pixelSize);
// A button whose label is `title` beside `symbol`, 6 points apart when `symbolAfterTitle`, else 4.
GtkWidget* settingsAccountSymbolButton(const std::string& title, std::string_view symbol, bool symbolAfterTitle);

struct SettingsAccountPricingRow {
  std::string detail;
  std::string buttonTitle;
  bool primaryCapsule = false;  // else the standard settings action
  std::function<void()> open;
};
// The detail, wrapping as far as it needs, a flexible space and the pricing button.
GtkWidget* settingsAccountPricingRow(SettingsAccountPricingRow row);

}  // namespace wayfern
