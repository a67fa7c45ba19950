#pragma once
// Why the keychain's store could not be used, told so that a person can fix it: no Secret Service
// answers on the session bus, the service has no default keyring to add items to, or the keyring that
// holds (or would hold) the item is locked. A keyring's name is the label the desktop's passwords and
// keys application shows for it.
#include <string>

namespace platform {

struct KeychainObstacle {
  enum class Kind { serviceMissing, noDefaultKeyring, keyringLocked };
  Kind kind = Kind::serviceMissing;
  std::string keyringName;  // the locked keyring's label; empty for the other kinds or an unnamed keyring

  friend bool operator==(const KeychainObstacle&, const KeychainObstacle&) = default;
};

}  // namespace platform
