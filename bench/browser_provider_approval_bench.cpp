// The operation digest of a fill approval whose value is 65,536 bytes, against the canonical encoding and
// SHA-256 of that value alone, side by side in one run; and the whole request (digest, message and
// presentation) beside the same baseline. The digest's text holds the value twice (in the call's arguments
// and in the binding), so twice the baseline is what writing and hashing that text costs: the goal is that
// the digest adds nothing that grows with the value beyond it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "browser_provider/approvals/action_approval/approval_operation_digest.hpp"
#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_fill_binding.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"

namespace {

using browser_provider::BrowserProgramActionApprovalRequest;

// Page text as a form holds it: words, punctuation, a few characters JSON escapes and some beyond ASCII.
std::string fillValue() {
  static const std::string piece = "Dear team, the order #4411 ships on 3 March \xE2\x80\x94 see \"notes\"/attached.\n";
  std::string value;
  while (value.size() < 65536) value += piece;
  value.resize(65536 - 64);
  while (value.size() < 65536) value += 'x';
  return value;
}

const std::string& value() {
  static const std::string text = fillValue();
  return text;
}

browser_provider::BrowserPageFillBinding fillBinding() {
  browser_provider::BrowserPageFillBinding fill;
  fill.element.snapshotID = "snapshot-1";
  fill.element.elementReference = "e12";
  fill.element.target = {"browser-1", "connection-1", 7};
  fill.element.mainFrame = {"frame-1", "loader-1", "https://example.test/form"};
  fill.element.accessibilityNodeID = "ax-40";
  fill.element.backendDOMNodeID = 40;
  fill.element.role = "textbox";
  fill.element.name = "Message";
  fill.control.kind = browser_provider::BrowserPageFillControlKind::textarea;
  fill.control.nodeName = "TEXTAREA";
  fill.value = value();
  return fill;
}

foundation::Json fillArguments() {
  return foundation::JsonObject{{"elementRef", "e12"},
                                {"snapshotId", "snapshot-1"},
                                {"target", fillBinding().element.target.jsonValue()},
                                {"value", value()}};
}

void valueDigest(const foundation::Json& value) {
  auto text = foundation::writeJson(value);
  if (!text) std::abort();  // a valid value: a failure means the benchmark measures nothing
  auto digest = foundation::sha256Hex(*text);
  benchmark::DoNotOptimize(digest);
}

void FillApprovalDigestOf64KiBAgainstTheValuesOwnDigest(benchmark::State& state) {
  const auto fill = fillBinding();
  const auto arguments = fillArguments();
  const foundation::Json alone(value());
  const foundation::Json call("call-1");
  wayfern::bench::timeSideBySide(
      state,
      [&] {
        // As the fill's request hashes it: the call, its identifier and the binding's rendering.
        auto digest = browser_provider::approvalOperationDigest(
            "browser.page.fill", arguments, {{"fill", fill.jsonValue()}, {"programSubcallId", call}});
        if (!digest) std::abort();
        benchmark::DoNotOptimize(*digest);
      },
      [&] { valueDigest(alone); });
}
BENCHMARK(FillApprovalDigestOf64KiBAgainstTheValuesOwnDigest)->Iterations(wayfern::bench::measuredOrShort(400));

void FillApprovalRequestOf64KiBAgainstTheValuesOwnDigest(benchmark::State& state) {
  const auto fill = fillBinding();
  const auto arguments = fillArguments();
  const foundation::Json alone(value());
  wayfern::bench::timeSideBySide(
      state,
      [&] {
        auto request = BrowserProgramActionApprovalRequest::makeFill(fill, "browser.page.fill", arguments, "call-1", false);
        if (!request) std::abort();
        benchmark::DoNotOptimize(request->operationDigest);
      },
      [&] { valueDigest(alone); });
}
BENCHMARK(FillApprovalRequestOf64KiBAgainstTheValuesOwnDigest)->Iterations(wayfern::bench::measuredOrShort(400));

}  // namespace
