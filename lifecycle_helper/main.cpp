// corvane-talvo-browser-lifecycle: the browser lifecycle helper, started by the owned browser runtime
// (serve, process-guard) and by the agent runtime's Stop hook (deliver-session). It reads its command line
// and one nonce variable; the manifest its peers are checked by lies in the package it runs from.
#include <cstdlib>
#include <string>
#include <vector>

#include "libs/code_identity/packaged_manifest_location.hpp"
#include "lifecycle_helper/entry/helper_entry.hpp"
#include "lifecycle_helper/packaged_trust_anchor.hpp"
#include "lifecycle_helper/sockets/identity_note.hpp"

CORVANE_IDENTITY_NOTE("ai.corvane.talvo.browser-lifecycle");

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const auto key = lifecycle_helper::packagedCodeSigningPublicKey();
  const lifecycle_helper::CodeIdentitySource codeIdentity{{key.begin(), key.end()},
                                                          wayfern::packagedManifestOfRunningHelper()};
  const auto environment = [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  };
  return lifecycle_helper::runLifecycleHelper(arguments, environment, codeIdentity);
}
