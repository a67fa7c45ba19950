#pragma once
// CallbackDiagnosticStore: the diagnostics of one sign-in attempt as its callback server collects
// them, readable from the authenticator at any time. Thread-safe.
#include <mutex>
#include <string_view>

#include "app/shared_values/account/corvane_sign_in_diagnostics.hpp"

namespace wayfern {

class CallbackDiagnosticStore {
 public:
  // The channel on which a callback with the attempt's nonce arrived, and its token's shape.
  void recordCallback(std::string_view channel, CorvaneCallbackTokenShape shape);
  // Keeps the first 32 rejections and counts the rest.
  void recordRejection(CorvaneAuthenticationFailure failure);
  CorvaneSignInDiagnostics copy() const;

 private:
  mutable std::mutex mutex_;
  CorvaneSignInDiagnostics value_;
};

}  // namespace wayfern
