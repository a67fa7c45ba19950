#pragma once
// The request records of the worker's computer API, each decoded once from a call's "arguments" by the
// method table (the pointer and keyboard requests are the request model's own). Records of the plain
// mapping are described in computer_program_native_requests.cpp; the others are decoded by hand there.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "app/computer_use/program_native/computer_program_native_result.hpp"
#include "app/computer_use/request_model/computer_accessibility_vocabulary.hpp"
#include "app/computer_use/request_model/computer_pointer_request.hpp"
#include "foundation/json/json_coding.hpp"

namespace wayfern {

// A request record from a call's arguments, or the answer that refuses them. Each record's `decode`
// answers the refusal its method has always given for bad arguments.
template <class Request>
using ComputerProgramDecodedRequest = std::expected<Request, ComputerProgramNativeResult>;

// The arguments of a method whose service decodes them itself, passed on whole.
struct ComputerProgramPassThroughArguments {
  foundation::Json arguments;
  static ComputerProgramDecodedRequest<ComputerProgramPassThroughArguments> decode(foundation::Json arguments);
};

// "getWindowGeometry": {"windowId"} alone.
struct ComputerProgramWindowGeometryRequest {
  std::uint32_t windowID = 0;
  static ComputerProgramDecodedRequest<ComputerProgramWindowGeometryRequest> decode(foundation::Json arguments);
};
foundation::Json toJSON(const ComputerProgramWindowGeometryRequest& request);
foundation::Decoded<ComputerProgramWindowGeometryRequest> fromJSON(const foundation::Json& json,
                                                                   foundation::JsonTag<ComputerProgramWindowGeometryRequest>);

// "resolveApplication": {"identity"} alone, a bundle identifier, name or path.
struct ComputerProgramApplicationIdentityRequest {
  std::string identity;
  static ComputerProgramDecodedRequest<ComputerProgramApplicationIdentityRequest> decode(foundation::Json arguments);
};
foundation::Json toJSON(const ComputerProgramApplicationIdentityRequest& request);
foundation::Decoded<ComputerProgramApplicationIdentityRequest> fromJSON(
    const foundation::Json& json, foundation::JsonTag<ComputerProgramApplicationIdentityRequest>);

// "resolveAppWindow": {"bundleIdentifier"} alone.
struct ComputerProgramAppWindowRequest {
  std::string bundleIdentifier;
  static ComputerProgramDecodedRequest<ComputerProgramAppWindowRequest> decode(foundation::Json arguments);
};
foundation::Json toJSON(const ComputerProgramAppWindowRequest& request);
foundation::Decoded<ComputerProgramAppWindowRequest> fromJSON(const foundation::Json& json,
                                                              foundation::JsonTag<ComputerProgramAppWindowRequest>);

// "describe": one window's picture and a prompt, passed on as they came.
struct ComputerProgramDescribeRequest {
  foundation::Json windowID;
  foundation::Json prompt;
  std::optional<foundation::Json> computerUse;
  static ComputerProgramDecodedRequest<ComputerProgramDescribeRequest> decode(foundation::Json arguments);
};

// "clickElement": a click on an element the program observed, named by its alias.
struct ComputerProgramElementClickRequest {
  std::uint32_t windowID = 0;
  std::string alias;
  std::optional<ComputerPointerDelivery> delivery;
  ComputerPointerButton button = ComputerPointerButton::left;
  std::int64_t count = 1;
  static ComputerProgramDecodedRequest<ComputerProgramElementClickRequest> decode(foundation::Json arguments);
};

inline constexpr double kComputerProgramMaximumScrollPages = 32;

// "scrollElement": pages of an element's extent, one way.
struct ComputerProgramElementScrollRequest {
  std::uint32_t windowID = 0;
  std::string alias;
  ComputerAccessibilityPageScrollDirection direction = ComputerAccessibilityPageScrollDirection::down;
  double pages = 1;
  static ComputerProgramDecodedRequest<ComputerProgramElementScrollRequest> decode(foundation::Json arguments);
};

}  // namespace wayfern
