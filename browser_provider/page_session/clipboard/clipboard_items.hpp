#pragma once
// Clipboard items in the shape of the web Clipboard API, as the page script and programs write them:
// items of typed entries, each text or base64 bytes, with snake-case keys. The normalised form keeps
// only the members below, and base64 text exactly as it came (its white space and missing padding too).
#include <expected>
#include <string_view>

#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

namespace clipboard_refusal {
inline constexpr std::string_view itemsRequired = "clipboard items required";
inline constexpr std::string_view entriesRequired = "clipboard entries required";
inline constexpr std::string_view presentationStyleInvalid = "clipboard presentation style invalid";
inline constexpr std::string_view mimeTypeRequired = "clipboard MIME type required";
inline constexpr std::string_view oneRepresentationRequired = "clipboard one data representation required";
inline constexpr std::string_view base64Invalid = "clipboard base64 invalid";
}  // namespace clipboard_refusal

// [{"entries": [{"mime_type", "text" | "base64"}...], "presentation_style"?}...], at least one item of
// at least one entry; the first fault found is the worker-protocol violation naming it.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> validateClipboardItems(const foundation::Json& items);

// Whether `text` is base64 as a clipboard entry may carry it: standard alphabet, white space anywhere,
// padding optional.
bool isClipboardBase64(std::string_view text);

}  // namespace browser_provider
