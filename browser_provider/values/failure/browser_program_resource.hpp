#pragma once
// The bounds a `resourceLimit` failure names. The wire form is the case name; the numeric maximum of
// each belongs to the part that enforces it.
#include "foundation/text/case_name.hpp"

namespace browser_provider {

FOUNDATION_NAMED_ENUM(BrowserProgramResource,
                      // MCP traffic
                      mcpMessageBytes, mcpResponseBytes, deferredMCPMessages, deferredMCPBytes,
                      // programs and worker frames
                      programBytes, programResultBytes, workerFrameBytes, bridgeFrameBytes, workerFrames,
                      browserSubcalls,
                      // browser inventory
                      browserInstances, browserWindows, browserTabs,
                      // page reads
                      pageInspectTransportBytes, pageInspectSourceNodes, pageVisibleTextFrames, pageScreenshotBytes,
                      pageWaitEvents, pageWaitSourceNodes, pageWaitObservedCharacters,
                      // browser events and leases
                      browserDownloadEvents, browserFileChooserEvents, debuggerLeases,
                      // discovery
                      discoveryRecordBytes, discoveryRecords,
                      // worker process
                      workerResidentBytes, workerCPUSeconds, workerWallSeconds)

}  // namespace browser_provider
