#pragma once
// The tinted, rounded box of the warning banners: the agent runtime's recovery banner and the settings
// notice, in whichever window shows them. Main thread, after GTK is initialised.

namespace wayfern {

// Installs the banners' rule once per display; each banner calls it when made.
void installWarningBannerStyle();

}  // namespace wayfern
