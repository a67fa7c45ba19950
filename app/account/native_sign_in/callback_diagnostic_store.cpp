#include "app/account/native_sign_in/callback_diagnostic_store.hpp"

#include <string>
#include <utility>

namespace wayfern {

void CallbackDiagnosticStore::recordCallback(std::string_view channel, CorvaneCallbackTokenShape shape) {
  const std::lock_guard lock(mutex_);
  value_.callbackChannel = std::string(channel);
  value_.tokenShape = shape;
}

void CallbackDiagnosticStore::recordRejection(CorvaneAuthenticationFailure failure) {
  const std::lock_guard lock(mutex_);
  if (value_.rejectedCallbacks.size() >= kSignInDiagnosticsRejectionLimit) {
    ++value_.omittedRejections;
  } else {
    value_.rejectedCallbacks.push_back(std::move(failure));
  }
}

CorvaneSignInDiagnostics CallbackDiagnosticStore::copy() const {
  const std::lock_guard lock(mutex_);
  return value_;
}

}  // namespace wayfern
