#pragma once
// Why framed input or output on a descriptor failed. Every case ends the host, reported as
// "framedDescriptor." and the case name.
#include <cstdint>
#include <string>
#include <variant>

#include "foundation/values/failure_cases.hpp"
#include "native_host/protocol/bridge_resource.hpp"

namespace native_host {

struct FrameSize {
  std::int64_t declaredBytes = 0;
  std::int64_t maximumBytes = 0;
  friend bool operator==(const FrameSize&, const FrameSize&) = default;
};
struct BufferedBytes {
  std::int64_t bufferedBytes = 0;
  friend bool operator==(const BufferedBytes&, const BufferedBytes&) = default;
};
struct QueueLimit {
  CorvaneZurireviNativeHostBridgeResource resource = CorvaneZurireviNativeHostBridgeResource::queuedFrames;
  std::int64_t maximum = 0;
  friend bool operator==(const QueueLimit&, const QueueLimit&) = default;
};
struct ErrorNumber {
  std::int32_t code = 0;
  friend bool operator==(const ErrorNumber&, const ErrorNumber&) = default;
};

#define NATIVE_HOST_FRAMED_DESCRIPTOR_FAILURE_CASES                                                 \
  ((frameTooLarge, FrameSize))((truncatedFrame, BufferedBytes))((queueLimit, QueueLimit))( \
      (readFailed, ErrorNumber))((writeFailed, ErrorNumber))((emptyFrame))

class CorvaneZurireviFramedDescriptorFailure {
 public:
  using Payload = std::variant<std::monostate, FrameSize, BufferedBytes, QueueLimit, ErrorNumber>;
  FOUNDATION_FAILURE_CASES(CorvaneZurireviFramedDescriptorFailure, NATIVE_HOST_FRAMED_DESCRIPTOR_FAILURE_CASES);

  // "framedDescriptor.frameTooLarge".
  std::string code() const;
};

}  // namespace native_host
