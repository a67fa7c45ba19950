#pragma once
// What the manifest store finds at one destination, and what an installation did.
#include <string>
#include <variant>

#include "app/browser_integration/native_messaging/corvane_zurirevi_native_messaging_manifest_failure.hpp"
#include "app/browser_integration/native_messaging/corvane_zurirevi_native_messaging_ownership_receipt.hpp"

namespace wayfern {

struct CorvaneZurireviNativeMessagingRegistrationState {
  // An owned manifest with the desired bytes, no legacy registration, no folder mode to repair.
  struct Registered {
    CorvaneZurireviNativeMessagingOwnershipReceipt receipt;
    friend bool operator==(const Registered&, const Registered&) = default;
  };
  // The application's own registration must be brought to the desired manifest.
  struct UpdateRequired {
    CorvaneZurireviNativeMessagingOwnershipReceipt current;
    std::string desiredManifestSHA256;
    friend bool operator==(const UpdateRequired&, const UpdateRequired&) = default;
  };
  // Something the application may not touch, or cannot read.
  struct Conflict {
    CorvaneZurireviNativeMessagingManifestFailure failure;
    friend bool operator==(const Conflict&, const Conflict&) = default;
  };
  struct Absent {
    friend bool operator==(const Absent&, const Absent&) = default;
  };

  std::variant<Registered, UpdateRequired, Conflict, Absent> value;
  friend bool operator==(const CorvaneZurireviNativeMessagingRegistrationState&,
                         const CorvaneZurireviNativeMessagingRegistrationState&) = default;
};

struct CorvaneZurireviNativeMessagingInstallOutcome {
  enum class Kind {
    installed,  // a new manifest was written
    unchanged,  // the desired manifest was already registered
    updated,    // an owned manifest was replaced
  };
  Kind kind = Kind::unchanged;
  // The receipt now in force.
  CorvaneZurireviNativeMessagingOwnershipReceipt receipt;
  friend bool operator==(const CorvaneZurireviNativeMessagingInstallOutcome&,
                         const CorvaneZurireviNativeMessagingInstallOutcome&) = default;
};

}  // namespace wayfern
