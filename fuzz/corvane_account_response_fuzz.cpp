// Arbitrary bytes as an account service answer body (the first byte chooses the operation's record):
// decoding, conversion and validation must never crash, and a decoding failure's field path names only
// the service's own keys, list indices and "<field>", at most 16 of them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/account/account_client/corvane_envelope.hpp"
#include "app/account/account_client/corvane_membership_dto.hpp"
#include "app/shared_values/account/corvane_response_decoding_failure.hpp"
#include "app/account/account_client/corvane_usage_dto.hpp"
#include "app/account/account_client/corvane_user_dto.hpp"

namespace {

using wayfern::CorvaneResponseDecodingFailure;

bool isRedactedComponent(std::string_view component) {
  if (component == "<field>") return true;
  if (component.size() > 2 && component.front() == '[' && component.back() == ']') {
    return component.substr(1, component.size() - 2).find_first_not_of("0123456789") == std::string_view::npos;
  }
  for (const auto key : wayfern::corvaneDecodingPathKeys) {
    if (component == key) return true;
  }
  return false;
}

void checkFailure(const foundation::DecodingFailure& error) {
  const auto failure = CorvaneResponseDecodingFailure::fromError(error);
  std::size_t components = 0;
  std::string_view path = failure.fieldPath;
  while (!path.empty()) {
    const std::size_t dot = path.find('.');
    if (!isRedactedComponent(path.substr(0, dot))) std::abort();
    ++components;
    path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
  }
  if (components > CorvaneResponseDecodingFailure::kMaximumPathComponents) std::abort();
}

template <class Record, class Convert>
void decode(std::string_view body, Convert convert) {
  auto envelope = wayfern::decodeCorvaneEnvelope<Record>(body);
  if (!envelope) return checkFailure(envelope.error());
  if (envelope->data) convert(*envelope->data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 5) {
    case 0:
      decode<wayfern::CorvaneUserDTO>(body, [](const auto& record) {
        (void)record.profile().validated();
        if (const auto credential = record.credential()) (void)credential->validate();
      });
      break;
    case 1: decode<wayfern::CorvaneMembershipDTO>(body, [](const auto& record) { (void)record.membership.validated(); }); break;
    case 2: decode<wayfern::CorvaneUsageDTO>(body, [](const auto& record) { (void)record.usage().validated(); }); break;
    case 3: decode<std::string>(body, [](const auto&) {}); break;
    default: (void)wayfern::decodeCorvaneErrorEnvelope(body); break;
  }
  return 0;
}
