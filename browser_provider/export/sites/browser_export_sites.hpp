#pragma once
// The outside sites the exports recognise: the Google Workspace documents site and the YouTube site, each an
// https host with, only in tests, a port. Nothing at run time changes them; tests build their own with the
// fixture hosts and the fixture server's port. An empty host recognises no page.
#include <cstdint>
#include <optional>
#include <string>

namespace browser_provider {

struct BrowserExportSite {
  std::string host;  // lower case
  std::optional<std::uint16_t> port;

  // "host" or "host:port", as a URL's authority and a page's `location.host` write it.
  std::string authority() const;
};

struct BrowserExportSites {
  BrowserExportSite documents;
  // The tab titles of the documents site end in " - " and a part beginning with this word.
  std::string documentsTitleSuffix;
  // Watch pages are on this host or on its "www." host; caption tracks only on the "www." host.
  BrowserExportSite video;
  std::string videoPlayerElement;   // the element whose getPlayer() is the player
  std::string videoPlayerFallback;  // a selector of the player element itself
  std::string videoCaptionPath;     // the path of the player's timed-text requests

  BrowserExportSite videoWWW() const { return {"www." + video.host, video.port}; }

  // The real sites, which every built provider serves.
  static BrowserExportSites production();
};

}  // namespace browser_provider
