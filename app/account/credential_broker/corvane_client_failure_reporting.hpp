#pragma once
// Records a failed account service operation as a non-fatal error (domain "corvane_api", parameter
// "operation"), unless the client recorded it already where it arose: transport, HTTP, decoding and
// business rejections.
#include <string_view>

#include "app/shared_values/account/corvane_client_failure.hpp"

namespace wayfern {

void recordUnreportedClientFailure(const CorvaneClientFailure& failure, std::string_view operation);

}  // namespace wayfern
