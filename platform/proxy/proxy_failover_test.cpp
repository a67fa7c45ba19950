#include "platform/proxy/proxy_failover.hpp"

#include <gtest/gtest.h>

#include "foundation/concurrency/virtual_clock.hpp"

namespace platform::proxy {
namespace {

using namespace std::chrono_literals;

const ProxyRoute kProxyA = ProxyRoute::through("http://a.example:3128");
const ProxyRoute kProxyB = ProxyRoute::through("socks5://b.example:1080");

TEST(ProxyFailoverMemory, AFailedProxyGoesLastForFiveMinutesOnceAnotherRouteWorked) {
  foundation::VirtualClock clock;
  ProxyFailoverMemory memory(clock);
  const ProxyResolution resolution{{kProxyA, kProxyB, ProxyRoute::direct()}, 1, ""};
  const auto first = memory.ordered(resolution);
  EXPECT_TRUE(first.newGeneration);
  EXPECT_EQ(first.routes, resolution.routes);

  memory.commitFailures(1, {memory.failureOf(resolution, kProxyA)});
  EXPECT_EQ(memory.ordered(resolution).routes, (std::vector{kProxyB, ProxyRoute::direct(), kProxyA}));
  // Another scope (another script) does not share what was learnt.
  EXPECT_EQ(memory.ordered({resolution.routes, 1, "digest"}).routes, resolution.routes);

  clock.advance(300s);
  EXPECT_EQ(memory.ordered(resolution).routes, resolution.routes);
  EXPECT_EQ(memory.rememberedCount(), 0u);
}

TEST(ProxyFailoverMemory, ANewGenerationForgetsAndAnOldOneIsNotRemembered) {
  foundation::VirtualClock clock;
  ProxyFailoverMemory memory(clock);
  const ProxyResolution resolution{{kProxyA, ProxyRoute::direct()}, 2, ""};
  memory.ordered(resolution);
  memory.commitFailures(2, {memory.failureOf(resolution, kProxyA)});
  memory.commitFailures(1, {memory.failureOf(resolution, kProxyB)});
  EXPECT_EQ(memory.rememberedCount(), 1u);

  const auto next = memory.ordered({resolution.routes, 3, ""});
  EXPECT_TRUE(next.newGeneration);
  EXPECT_EQ(next.routes, resolution.routes);
  EXPECT_EQ(memory.rememberedCount(), 0u);
  EXPECT_FALSE(memory.ordered({resolution.routes, 3, ""}).newGeneration);

  for (int i = 0; i < 300; ++i) {
    memory.commitFailures(3, {{"http://p" + std::to_string(i) + ".example:1", clock.now() + 300s}});
  }
  EXPECT_EQ(memory.rememberedCount(), kRememberedProxyLimit);
}

TEST(CanFallbackProxy, OnlyFailuresOfTheRouteItselfFallBack) {
  const std::tuple<RouteFailure, bool, bool> cases[] = {
      {RouteFailure::cancelled, false, false},          {RouteFailure::connectRejected, false, false},
      {RouteFailure::socks4Unreachable, false, false},  {RouteFailure::socksFailed, false, true},
      {RouteFailure::endOfInput, false, true},          {RouteFailure::nameNotFound, false, true},
      {RouteFailure::nameLookupTimedOut, false, true},  {RouteFailure::nameLookupFailed, false, false},
      {RouteFailure::connectionFailed, false, true},    {RouteFailure::timedOut, false, true},
      {RouteFailure::tlsRefused, false, false},         {RouteFailure::tlsRefused, true, true},
      {RouteFailure::other, true, false},
  };
  for (const auto& [failure, fromProxyTls, fallback] : cases) {
    EXPECT_EQ(canFallbackProxy(failure, fromProxyTls), fallback) << static_cast<int>(failure) << " " << fromProxyTls;
  }
}

}  // namespace
}  // namespace platform::proxy
