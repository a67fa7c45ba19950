#pragma once
// Names as a person reads them: without the class names GTK 4 gives widgets that have none ("GtkImage",
// "AdwLeaflet"), and a field that has no name of its own named by its label.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/accessibility/atspi/atspi_client_core.hpp"

namespace platform {

// A toolkit's class name: "Gtk", "Gdk", "Adw" (libadwaita) or "Hdy" (libhandy) and a word that begins
// upper case ("GtkImage", "AdwLeaflet", "GtkSourceGutter"), or a class GJS registered for an
// application ("Gjs_CharactersView").
bool isToolkitClassName(std::string_view word);

// The name without the class names in it: empty for a class name alone, "Alarms" of "GtkImage Alarms"
// (GTK 4 joins the names of an element's labels with spaces); any other name as it is.
std::string withoutToolkitClassNames(std::string_view name);

// The roles of fields a label names: text entries, combo boxes, spin buttons, sliders, lists, tables.
bool canBeLabelled(std::uint32_t role);

// The element's title: its name without class names; for a field that has none left, the name of the
// labels AT-SPI says label it (LABELLED_BY), else of the label beside it or above it among its siblings,
// unless that label says it labels another element (LABEL_FOR). Only such fields cost the calls that
// find their label.
AtspiObjectReads::Read<std::string> atspiTitleOf(AtspiClientCore& core, const AtspiTarget& target, std::uint32_t role);

}  // namespace platform
