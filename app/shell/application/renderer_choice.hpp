#pragma once
// Which renderer draws the windows. Unless the user chose one (GSK_RENDERER or GDK_DEBUG set), GL is
// left off and the windows draw with cairo: they are plain widgets, and skipping the EGL set-up at
// display opening and the shader compilation before the first frame maps the first window several
// times sooner and keeps about 100 MiB less resident. GSK_RENDERER=ngl brings GL back.
//
// With GL off the web engine's views paint into shared memory, yet the engine still opens an EGL display
// in this process the first time it looks at its settings or starts a web process (to offer GL buffers
// GTK cannot take), which loads the graphics driver and, with Mesa, LLVM: some 50 MiB resident for
// nothing. So while the choice is ours the engine is made to look once with no EGL driver to be found;
// its web processes still get the driver, which they need.
namespace wayfern {

// Before GTK opens its display (the choice is read then), while the process has one thread.
void chooseRendererBeforeDisplayOpens();
// Once the display is open, before the first web view: settles the web engine's display as above, then
// the programs the application starts (the browser, the agent runtime, the web engine's processes) do
// not inherit the choice.
void keepRendererChoiceFromChildren();

}  // namespace wayfern
