#pragma once
// The look of the companion header bar, its history sheet, list and rows: one style sheet per display,
// made again for the colour scheme whenever the theme changes. Main thread, after GTK is initialised.
namespace wayfern {

void installCompanionHeaderStyle();

}  // namespace wayfern
