#include "app/agent_runtime/infrastructure/bus_failure/local_image_reference_paths.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

constexpr auto kSteer = AgentRuntimeMethod::turnSteer;

std::expected<std::vector<std::string>, AgentRuntimeBusFailure> pathsOf(const char* params) {
  return localImageReferencePaths(foundation::readJson(params).value(), kSteer);
}

TEST(LocalImageReferencePaths, CollectsLocalImagePathsInInputOrder) {
  using Paths = std::vector<std::string>;
  EXPECT_EQ(pathsOf(R"({"input":[]})"), Paths{});
  EXPECT_EQ(pathsOf(R"({"input":[{"type":"text","text":"a"},{"type":"localImage","path":"/tmp/a b.png"},
                        "loose text",7,{"type":"image","url":"x"},{"type":7,"path":3},{"path":"/no/type"},
                        {"type":"localImage","path":"relative/b.png"}]})"),
            (Paths{"/tmp/a b.png", "relative/b.png"}));
}

TEST(LocalImageReferencePaths, RefusesAMissingInputArrayOrAPathThatIsNoText) {
  const auto failure = [](AgentRuntimePayloadFailure payload) {
    return std::unexpected(AgentRuntimeBusFailure::invalidPayload(kSteer, std::move(payload)));
  };
  for (const char* params : {R"({})", R"({"input":"x"})", R"({"input":{}})", R"([])", R"("input")"}) {
    SCOPED_TRACE(params);
    EXPECT_EQ(pathsOf(params), failure(AgentRuntimePayloadFailure::turnInputMustBeArray()));
  }
  for (const char* params : {R"({"input":[{"type":"localImage"}]})", R"({"input":[{"type":"localImage","path":3}]})",
                             R"({"input":[{"type":"localImage","path":"/a"},{"type":"localImage","path":null}]})"}) {
    SCOPED_TRACE(params);
    EXPECT_EQ(pathsOf(params), failure(AgentRuntimePayloadFailure::invalidAbsolutePath()));
  }
}

}  // namespace
}  // namespace wayfern
