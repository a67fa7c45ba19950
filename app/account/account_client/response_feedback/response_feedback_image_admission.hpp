#pragma once
// Which images a feedback report may carry: one JPEG picture, from Base64 text of at most 13,981,016
// bytes, decoding to at most 10 MiB, whose longer side is at most 2,048 pixels.
#include <optional>
#include <string_view>

#include "app/account/account_client/response_feedback/macos_response_feedback.hpp"

namespace wayfern {

// The decoded image with `mimeType`, or nothing when any condition fails (the MIME type must be
// exactly "image/jpeg"; a file holding more than one picture is refused).
std::optional<ResponseFeedbackImage> responseFeedbackImageFromBase64(std::string_view base64, std::string_view mimeType);

}  // namespace wayfern
