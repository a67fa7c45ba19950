#pragma once
// Which renderer draws the windows. Unless the user chose one (GSK_RENDERER or GDK_DEBUG set), GL is
// left off and the windows draw with cairo: they are plain widgets, and skipping the EGL set-up at
// display opening and the shader compilation before the first frame maps the first window several
// times sooner and keeps about 100 MiB less resident. GSK_RENDERER=ngl brings GL back.
namespace wayfern {

// Before GTK opens its display (the choice is read then), while the process has one thread.
void chooseRendererBeforeDisplayOpens();
// Once the display is open: the programs the application starts (the browser, the agent runtime, the
// web engine's processes) must not inherit the choice.
void keepRendererChoiceFromChildren();

}  // namespace wayfern
