// Model-written arguments through every computer-use decoder. Any input must either decode or fail with
// one of the decoders' own failures, whose object is writable and names that failure's code; decoded
// requests must keep the limits the decoders promise; element ids and text selections must hold their
// own invariants on any text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/computer_use/request_model/computer_accessibility_element_id.hpp"
#include "app/computer_use/request_model/computer_accessibility_request.hpp"
#include "app/computer_use/request_model/computer_argument_checks.hpp"
#include "app/computer_use/request_model/computer_inspect_request.hpp"
#include "app/computer_use/request_model/computer_keyboard_request.hpp"
#include "app/computer_use/request_model/computer_listing_arguments.hpp"
#include "app/computer_use/request_model/computer_pointer_request.hpp"
#include "app/computer_use/request_model/computer_read_accessibility_request.hpp"
#include "app/computer_use/request_model/computer_scan_scroll_request.hpp"
#include "app/computer_use/request_model/computer_text_selection.hpp"
#include "app/computer_use/request_model/computer_view_image_request.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"

namespace {

[[noreturn]] void violated(const char* property, std::string_view input) {
  std::fprintf(stderr, "%s\ninput: %.*s\n", property, static_cast<int>(input.size()), input.data());
  std::abort();
}

// The failure's object must be writable JSON whose "error" is the failure's own code.
void checkFailureObject(const foundation::Json& object, std::string_view code, std::string_view input) {
  const auto* error = object.findString("error");
  if (error == nullptr || *error != code) violated("failure object does not carry its code", input);
  if (!foundation::writeJson(object)) violated("failure object is not writable", input);
}

template <class Decoded, class Check>
void checkDecoder(const Decoded& decoded, std::string_view input, Check&& checkRequest) {
  if (decoded) {
    checkRequest(*decoded);
  } else {
    checkFailureObject(decoded.error().jsonValue(), decoded.error().code(), input);
  }
}

void decodeEverything(const foundation::Json& arguments, std::string_view input) {
  using namespace wayfern;  // NOLINT: one function of a fuzz program
  checkDecoder(ComputerAccessibilityRequest::decode(arguments), input, [&](const ComputerAccessibilityRequest& request) {
    if (request.windowID == 0 || request.actions.empty() || request.actions.size() > 32) violated("batch limits", input);
    if (request.interActionDelayMilliseconds < 0 || request.interActionDelayMilliseconds > 400) violated("delay limits", input);
    for (const auto& action : request.actions) {
      const auto* alias = std::get_if<ComputerAccessibilityActionTarget::Alias>(&action.target.form);
      if (alias == nullptr || !isElementIDAlias(alias->text)) violated("target is no alias", input);
    }
  });
  checkDecoder(ComputerInspectRequest::decode(arguments), input, [&](const ComputerInspectRequest& request) {
    if (request.queries && (request.queries->empty() || request.queries->size() > 16)) violated("query limits", input);
  });
  checkDecoder(ComputerKeyboardRequest::decode(arguments), input, [&](const ComputerKeyboardRequest& request) {
    if (request.actions.empty() || request.actions.size() > 16) violated("keyboard limits", input);
  });
  checkDecoder(ComputerPointerRequest::decode(arguments), input, [&](const ComputerPointerRequest& request) {
    for (const auto& action : request.actions) {
      if (action.destinationWindowID == request.windowID) violated("drag ends in its own window", input);
      if (action.kind == ComputerPointerAction::Case::scroll && action.deltaX == 0 && action.deltaY == 0) {
        violated("scroll of nothing", input);
      }
    }
  });
  checkDecoder(ComputerViewImageRequest::decode(arguments), input, [&](const ComputerViewImageRequest& request) {
    if (request.images.empty() || request.images.size() > 16) violated("image limits", input);
    if (request.computerUse && !request.prompt) violated("visual step without a prompt", input);
  });
  checkDecoder(ComputerReadAccessibilityRequest::decode(arguments), input, [&](const ComputerReadAccessibilityRequest& request) {
    if (request.elementIDs.empty() || request.elementIDs.size() > 32) violated("read target limits", input);
  });
  checkDecoder(ComputerScanScrollRequest::decode(arguments), input, [&](const ComputerScanScrollRequest& request) {
    if (request.maximumScrolls < 0 || request.maximumScrolls > 100) violated("scroll budget limits", input);
  });
  if (auto capture = decodeCaptureArguments(arguments); !capture) {
    checkFailureObject(capture.error().jsonValue(), capture.error().code(), input);
  }
  if (auto windows = decodeListWindowsArguments(arguments); !windows) {
    if (!listWindowsArgumentFailureJSON(windows.error()).findString("error")) violated("listing failure without code", input);
  }
  if (auto related = decodeListRelatedWindowsArguments(arguments); !related) {
    if (!listRelatedWindowsArgumentFailureJSON(related.error()).findString("error")) violated("listing failure without code", input);
  }
}

void checkTexts(std::string_view input) {
  using namespace wayfern;  // NOLINT: one function of a fuzz program
  if (const auto id = ComputerAccessibilityElementID::parse(input)) {
    if (id->rawValue() != input || ComputerAccessibilityElementID(id->root(), id->childIndices()).rawValue() != input) {
      violated("element id does not round-trip", input);
    }
  }
  const std::string text = foundation::text::replacingInvalidUTF8(input);
  const std::size_t split = text.find('|');
  if (split == std::string::npos || split == 0) return;
  ComputerTextSelection selection{text.substr(0, split), std::nullopt, std::nullopt, ComputerTextSelection::Kind::text};
  const std::string element = text.substr(split + 1);
  const auto units = static_cast<std::int64_t>(foundation::text::utf16Length(element));
  const auto ranges = selection.matchRanges(element);
  if (ranges.size() > 2) violated("more than two ranges", input);
  for (const auto& range : ranges) {
    if (range.location < 0 || range.length <= 0 || range.location + range.length > units) violated("range outside the text", input);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  checkTexts(input);
  foundation::JsonReadOptions options;
  options.maximumDepth = 64;
  if (auto arguments = foundation::readJson(input, options)) decodeEverything(*arguments, input);
  return 0;
}
