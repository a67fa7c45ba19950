#pragma once
// For tests: failures print as their case and payload, not as bytes.
#include <ostream>

#include "app/browser_integration/native_messaging/corvane_zurirevi_native_messaging_manifest_failure.hpp"

namespace wayfern {

inline void PrintTo(const CorvaneZurireviNativeMessagingManifestFailure& failure, std::ostream* out) {
  *out << failure.describe();
}

}  // namespace wayfern
