#include "stand_ins/app_server/extension_catalog.hpp"

#include <gtest/gtest.h>

#include <string>

#include "foundation/json/json_text.hpp"
#include "stand_ins/app_server/scenario.hpp"

namespace stand_in {
namespace {

using foundation::Json;

Json catalogJson(std::string_view text) { return foundation::readJson(text).value(); }

ExtensionCatalog catalogOf(std::string_view extensions, std::vector<std::string> configured = {}) {
  auto scenario = parseScenarioText(std::string(R"({"extensions": )") + std::string(extensions) + "}");
  EXPECT_TRUE(scenario.has_value()) << (scenario ? "" : scenario.error().description);
  return ExtensionCatalog(*scenario.value().extensions, [configured] { return configured; });
}

TEST(ExtensionCatalogTest, StatusPagesFollowTheirCursorsAndTheReloadAddsTheConfiguredServers) {
  auto catalog = catalogOf(R"({"pageSize": 2, "mcpServers": [{"name": "a"}, {"name": "b"}, {"name": "c"}]})", {"c", "d"});
  const auto page = [&](std::string_view params) {
    return catalog.answer(Json(1), "mcpServerStatus/list", catalogJson(params)).at(0);
  };
  const auto first = page(R"({"limit": 100, "cursor": null})");
  EXPECT_EQ(first.find("result")->find("data")->ifArray()->size(), 2u);
  EXPECT_EQ(*first.find("result")->findString("nextCursor"), "2");
  const auto last = page(R"({"limit": 100, "cursor": "2"})");
  ASSERT_EQ(last.find("result")->find("data")->ifArray()->size(), 2u) << "c once, and the configured d";
  EXPECT_EQ(*(*last.find("result")->find("data")->ifArray())[1].findString("name"), "d");
  EXPECT_TRUE(last.find("result")->find("nextCursor")->isNull());
  EXPECT_TRUE(page(R"({"limit": 100, "cursor": "x"})").find("error"));
  EXPECT_TRUE(page(R"({"limit": 100, "cursor": "9"})").find("error"));
}

TEST(ExtensionCatalogTest, ASkillWriteKeepsTheStateTheScenarioForces) {
  auto catalog = catalogOf(R"({"skills": [{"path": "/h/a", "enabled": true}, {"path": "/h/b", "enabled": true}],
                               "effectiveEnabled": {"/h/b": true}})");
  const auto write = [&](std::string_view params) {
    return catalog.answer(Json(1), "skills/config/write", catalogJson(params)).at(0);
  };
  EXPECT_EQ(*write(R"({"path": "/h/a", "name": null, "enabled": false})").find("result"), catalogJson(R"({"effectiveEnabled": false})"));
  EXPECT_EQ(*write(R"({"path": "/h/b", "name": null, "enabled": false})").find("result"), catalogJson(R"({"effectiveEnabled": true})"));
  EXPECT_TRUE(write(R"({"path": "/h/c", "name": null, "enabled": false})").find("error"));
  const auto listed = catalog.answer(Json(2), "skills/list", catalogJson(R"({"cwds": ["/h"]})")).at(0);
  const auto& skills = *(*listed.find("result")->find("data")->ifArray())[0].find("skills");
  EXPECT_EQ(*(*skills.ifArray())[0].find("enabled"), Json(false));
}

TEST(ExtensionCatalogTest, AScenarioOfAnotherShapeIsRefused) {
  for (const char* extensions : {R"({"skills": [{"name": "no path"}]})", R"({"pageSize": 0})", R"({"effectiveEnabled": {"/a": 1}})",
                                 R"({"resources": [{"server": "s", "uri": "u"}]})", R"({"typo": 1})"}) {
    EXPECT_FALSE(parseScenarioText(std::string(R"({"extensions": )") + extensions + "}").has_value()) << extensions;
  }
}

}  // namespace
}  // namespace stand_in
