#pragma once
// What an inspection of the local Chrome installation concluded about the extension in the inspected
// profile. The values are the platform's inspection library's; the provider names them here.
#include "platform/browser_installation/chrome_installation_evidence.hpp"

namespace browser_provider {

using platform::BrowserChromeInstallationDiagnostic;
using platform::BrowserChromeInstallationEvidence;

}  // namespace browser_provider
