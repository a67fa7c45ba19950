#pragma once
// Which browser a link the application opens under `./dev run` belongs to: the account service
// stand-in's pages (the host its connect-to entry routes) are signed in on here; any other link goes to
// the desktop's own browser.
#include <string>

namespace stand_ins {

enum class LinkRoute { signIn, desktopBrowser };

// `connectTo` is the development network's "host:port:address:port" entry; with none, or a link that is
// not https to that host and port, the link is the desktop browser's.
LinkRoute linkRouteOf(const std::string& url, const std::string& connectTo);

}  // namespace stand_ins
