// The broker socket's decoders and the clipboard's validation over any frame payload: a failure object
// always rebuilds into a failure whose own object writes and rebuilds to the same code; a request that
// passes the envelope tests has a target verdict, and arguments that decode travel back to the same
// value; normalised clipboard items are their own normal form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "browser_provider/page_session/clipboard/clipboard_items.hpp"
#include "browser_provider/transport/broker_failure/broker_failure_decoding.hpp"
#include "browser_provider/transport/broker_failure/broker_failure_object.hpp"
#include "browser_provider/transport/broker_protocol/broker_operation_arguments.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// A client holding everything, so every ownership test passes and the decoders go all the way.
class HoldsEverything final : public browser_provider::BrokerClientHoldings {
 public:
  bool holdsDebuggerLease(std::int64_t) const override { return true; }
  bool ownsDebuggerSubscription(std::string_view) const override { return true; }
  bool ownsDownloadSubscription(std::string_view) const override { return true; }
};

void checkFailureObject(const foundation::Json& value) {
  const auto failure = browser_provider::decodeBrokerFailure(value);
  const auto object = browser_provider::brokerFailureObject(failure);
  require(browser_provider::encodedData(object).has_value());
  require(browser_provider::decodeBrokerFailure(object).code() == failure.code());
}

void checkRequest(const foundation::Json& value) {
  const auto request = browser_provider::decodeBrokerRequest(value, "client");
  if (!request) return;
  (void)browser_provider::decodeBrokerRequestTarget(*request);
  const auto operation = browser_provider::brokerOperationFromName(request->operation);
  if (!operation) return;
  const HoldsEverything holdings;
  const auto arguments = browser_provider::decodeBrokerOperationArguments(*operation, request->arguments, holdings);
  if (!arguments) return;
  const auto again = browser_provider::decodeBrokerOperationArguments(
      *operation, browser_provider::brokerArgumentsJSON(*arguments), holdings);
  require(again.has_value() && *again == *arguments);
}

void checkClipboardItems(const foundation::Json& value) {
  const auto normalised = browser_provider::validateClipboardItems(value);
  if (!normalised) return;
  require(browser_provider::validateClipboardItems(*normalised) == normalised);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto value =
      browser_provider::decodeBrowserProgramJSON(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!value) return 0;
  checkFailureObject(*value);
  checkRequest(*value);
  checkClipboardItems(*value);
  if (const auto* object = value->ifObject()) {
    if (const auto* arguments = foundation::findMember(*object, "arguments")) checkClipboardItems(*arguments);
  }
  return 0;
}
