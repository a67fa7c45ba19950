// The lifecycle helper's outside input: any bytes on a socket or pipe end in frames that every reader
// accepts or refuses with a code, and any executable of a peer in an identity or none; never a crash.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "libs/lifecycle_protocol/frame_reading.hpp"
#include "libs/lifecycle_protocol/frame_transport.hpp"
#include "lifecycle_helper/sockets/identity_note.hpp"

namespace {

constexpr std::string_view kGeneration = "0f8e4c1a-5b7d-4e2f-9a3c-6d1b2e3f4a5b";
constexpr std::string_view kRegistration = "6a1f2b3c-4d5e-4f60-8172-839405a6b7c8";
constexpr std::string_view kNonce = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
constexpr std::string_view kEvent = "11111111-2222-4333-8444-555555555555";

void readEveryWay(std::string_view frame) {
  using namespace lifecycle_protocol;
  (void)readProcessFrame(frame, {kGeneration, kRegistration, "shutdown"});
  (void)readProcessFrame(frame, {kGeneration, kRegistration, std::nullopt});
  (void)readRegistrationReply(frame, kGeneration, kRegistration);
  (void)readRequest(frame, kGeneration, kNonce);
  (void)readParentAcknowledgement(frame, kGeneration);
  (void)readDeliveryAcknowledgement(frame, kGeneration, kEvent);
  (void)readProcessRegistration(frame, kGeneration, kNonce);
  (void)readClosedFrame(frame, kGeneration, kRegistration);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int input = ::memfd_create("lifecycle-frames-fuzz", MFD_CLOEXEC);
  if (input < 0) return 0;
  if (size > 0 && ::write(input, data, size) != static_cast<ssize_t>(size)) {
    ::close(input);
    return 0;
  }
  (void)lifecycle_helper::readIdentityNote(input);
  ::lseek(input, 0, SEEK_SET);
  for (;;) {
    const auto frame = lifecycle_protocol::readLifecycleFrame(input, lifecycle_protocol::kNoDeadline, true);
    if (!frame) {
      if (frame.error().code != "emptyFrame" && frame.error().code != "frameLimit") break;
      continue;
    }
    readEveryWay(*frame);
  }
  ::close(input);
  return 0;
}
