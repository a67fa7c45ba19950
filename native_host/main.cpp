// corvane-talvo-corvane-operator-native-host: started by the browser for our extension, with the
// extension's port on standard input and output. It reads neither its arguments nor any environment
// variable but the user's directories; its manifest lies in the package it runs from.
#include "libs/code_identity/packaged_manifest_location.hpp"
#include "native_host/application/native_host_composition.hpp"
#include "native_host/packaged_trust_anchor.hpp"
#include "platform/broken_pipe_signal.hpp"

int main() {
  // Before anything is written: a reader that went away makes a write fail instead of ending the host.
  platform::ignoreBrokenPipeSignal();
  return native_host::runNativeHost(
      {native_host::packagedCodeSigningPublicKey(), wayfern::packagedManifestOfRunningHelper().value_or("")});
}
