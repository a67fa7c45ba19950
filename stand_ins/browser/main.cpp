// The stand-in browser of `./dev run`: the https handler of its private desktop data directory. It opens
// the account service stand-in's sign-in page through the account client's development network (the same
// connect-to entry and certificate authority variables), continues as the local account and hands the
// deep link to `gio open`, so the running application receives it through a second instance.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "stand_ins/browser/local_account_sign_in.hpp"

namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: stand-in-browser <url>\n");
    return 2;
  }
  const stand_ins::BrowserNetwork network{.certificateAuthority = variable("CORVANE_TALVO_DEVELOPMENT_ACCOUNT_CA_FILE"),
                                          .connectTo = variable("CORVANE_TALVO_DEVELOPMENT_ACCOUNT_CONNECT_TO")};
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
