#pragma once
// The web context of the report windows: the page scheme serves the page's three files, each with a
// content policy that allows no frame and nothing from elsewhere; every other address of the scheme
// fails. Ephemeral: the report windows keep no cookies, cache or storage. Main thread; made on first
// use and kept for the process.
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitNetworkSession WebKitNetworkSession;

namespace wayfern {

WebKitWebContext* bugReportWebContext();
WebKitNetworkSession* bugReportNetworkSession();

}  // namespace wayfern
