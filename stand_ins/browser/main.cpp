// The stand-in browser of `./dev run`: the https handler of its private desktop data directory. A link to
// the account service stand-in's host is its sign-in page: it opens it through the account client's
// development network (the same connect-to entry and certificate authority variables), continues as the
// local account and hands the deep link to `gio open`, so the running application receives it through a
// second instance. Any other link goes to the desktop's own browser: `xdg-open` with the data
// directories the desktop had before `./dev run` put its own first, so the link does not come back here.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "stand_ins/browser/link_route.hpp"
#include "stand_ins/browser/local_account_sign_in.hpp"

namespace {

constexpr const char* kDesktopDataDirectoriesVariable = "CORVANE_TALVO_DEV_RUN_DESKTOP_DATA_DIRS";

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

int openInDesktopBrowser(const char* url) {
  const char* desktopDirectories = std::getenv(kDesktopDataDirectoriesVariable);
  if (desktopDirectories == nullptr) {
    std::fprintf(stderr,
                 "stand-in-browser: %s is not the sign-in page, and %s does not name the desktop's data directories; "
                 "start the application with ./dev run\n",
                 url, kDesktopDataDirectoriesVariable);
    return 1;
  }
  setenv("XDG_DATA_DIRS", desktopDirectories, 1);
  std::printf("stand-in-browser: opening %s in the desktop's browser\n", url);
  std::fflush(stdout);
  execlp("xdg-open", "xdg-open", url, static_cast<char*>(nullptr));
  std::perror("stand-in-browser: cannot run xdg-open (./dev deps installs xdg-utils)");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: stand-in-browser <url>\n");
    return 2;
  }
  const stand_ins::BrowserNetwork network{.certificateAuthority = variable("CORVANE_TALVO_DEVELOPMENT_ACCOUNT_CA_FILE"),
                                          .connectTo = variable("CORVANE_TALVO_DEVELOPMENT_ACCOUNT_CONNECT_TO")};
  if (stand_ins::linkRouteOf(argv[1], network.connectTo) == stand_ins::LinkRoute::desktopBrowser) {
    return openInDesktopBrowser(argv[1]);
  }
  const auto deepLink = stand_ins::continueAsLocalAccount(argv[1], network);
  if (!deepLink) {
    std::fprintf(stderr, "stand-in-browser: %s\n", deepLink.error().c_str());
    return 1;
  }
  std::printf("stand-in-browser: opening %s\n", deepLink->c_str());
  std::fflush(stdout);
  execlp("gio", "gio", "open", deepLink->c_str(), static_cast<char*>(nullptr));
  std::perror("stand-in-browser: cannot run gio");
  return 1;
}
