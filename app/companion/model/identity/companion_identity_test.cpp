#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <unordered_set>

#include "app/companion/model/identity/companion_activation_context.hpp"
#include "app/companion/model/identity/companion_thread_association.hpp"
#include "app/companion/model/identity/companion_window_target.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/json/tagged_variant.hpp"

namespace wayfern {
namespace companion_identity_test {

foundation::Uuid uuid(std::string_view text) { return *foundation::Uuid::parse(text); }

ThreadID thread(std::string_view text) { return *ThreadID::initValidatingAppServerValue(text); }

CompanionThreadBinding binding(std::uint64_t revision) {
  return {{ThreadWindowBindingID{uuid("0F8FAD5B-D9CB-469F-A165-70867728950E")}}, {revision}, thread("thr_7")};
}

const CompanionActivationContext kContext{{uuid("7C9E6679-7425-40DE-944B-E07FC1F90AE7")},
                                          {uuid("16FD2706-8BAF-433B-82EB-8C7FADA847DA")},
                                          {3301, 812}};

TEST(CompanionWindowTarget, IsMadeOnlyFromASnapshotOfTheActivationsOwnWindow) {
  struct Case {
    const char* name;
    WindowIdentity snapshotIdentity;
    bool otherObservation;
    std::uint64_t revision;
  };
  const Case cases[] = {
      {"the resolved window", {3301, 812}, false, 6},
      {"the resolved window from another observation, at a lower revision", {3301, 812}, true, 0},
      {"the same window number of another process", {3301, 813}, false, 6},
      {"another window of the same process", {3302, 812}, false, 6},
  };
  const WindowObservationID run = WindowObservationID::random();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowSnapshot snapshot =
        WindowSnapshot::initial(c.otherObservation ? WindowObservationID::random() : run, c.snapshotIdentity);
    snapshot.revision = c.revision;
    snapshot.geometryRevision = {2};
    auto target = CompanionWindowTarget::fromSnapshot(kContext, snapshot);
    if (c.snapshotIdentity == kContext.resolvedIdentity) {
      ASSERT_TRUE(target);
      EXPECT_EQ(target->snapshotToken, WindowSnapshotToken::of(snapshot));
      EXPECT_EQ(target->activationContext, kContext);
      EXPECT_EQ(target->targetContextID(),
                (SurfaceTargetContextID{kContext.surfaceID.rawValue, kContext.activationID.rawValue}));
    } else {
      ASSERT_FALSE(target);
      EXPECT_EQ(target.error(), CompanionWindowTargetFailure(CompanionWindowTargetFailure::snapshotIdentityMismatch{
                                    kContext.resolvedIdentity, c.snapshotIdentity}));
    }
  }
}

TEST(CompanionThreadAssociation, ABindingAtAnotherRevisionIsAnotherAssociation) {
  using Association = CompanionThreadAssociation;
  EXPECT_NE(binding(3), binding(4));
  EXPECT_NE(Association(Association::bound{binding(3)}), Association(Association::bound{binding(4)}));
  EXPECT_NE(Association(Association::bound{binding(3)}), Association(Association::unbound{}));
  EXPECT_EQ(Association(Association::unbound{}), Association(Association::unbound{}));

  EXPECT_EQ(Association(Association::unbound{}).boundThreadID(), std::nullopt);
  EXPECT_EQ(Association(Association::bound{binding(3)}).boundThreadID(), thread("thr_7"));
}

TEST(CompanionThreadAssociation, WritesOneCaseMemberAndReadsItBack) {
  using Association = CompanionThreadAssociation;
  const Association bound = Association::bound{binding(18446744073709551615u)};
  EXPECT_EQ(*foundation::writeJson(toJSON(bound)),
            R"({"bound":{"_0":{"bindingID":{"bindingID":{"rawValue":"0F8FAD5B-D9CB-469F-A165-70867728950E"}},)"
            R"("bindingRevision":{"rawValue":18446744073709551615},"threadID":"thr_7"}}})");
  EXPECT_EQ(*foundation::writeJson(toJSON(Association(Association::unbound{}))), R"({"unbound":{}})");
  EXPECT_EQ(foundation::decodeJSON<Association>(toJSON(bound)), bound);
}

TEST(CompanionThreadAssociation, ReadsTheOneCaseMemberAmongOthersAndRefusesAnythingElse) {
  using Association = CompanionThreadAssociation;
  using Kind = foundation::DecodingFailure::Kind;
  constexpr std::string_view kBinding =
      R"({"bindingID":{"bindingID":{"rawValue":"0f8fad5b-d9cb-469f-a165-70867728950e"}},)"
      R"("bindingRevision":{"rawValue":3},"threadID":"thr_7"})";
  const std::string boundText = std::string(R"({"note":1,"bound":{"_0":)") + std::string(kBinding) + "}}";
  const std::string emptyThread = std::string(R"({"bound":{"_0":)") +
                                  R"({"bindingID":{"bindingID":{"rawValue":"0f8fad5b-d9cb-469f-a165-70867728950e"}},)"
                                  R"("bindingRevision":{"rawValue":3},"threadID":""}}})";
  struct Case {
    std::string json;
    std::optional<Association> read;
    std::optional<Kind> kind;
    std::string_view description;
  };
  const Case cases[] = {
      {R"({"unbound":{"ignored":true},"other":{},"more":[]})", Association(Association::unbound{}), {}, {}},
      {boundText, Association(Association::bound{binding(3)}), {}, {}},
      {R"({})", {}, Kind::typeMismatch, foundation::kTaggedVariantKeyCountMessage},
      {R"({"other":{}})", {}, Kind::typeMismatch, foundation::kTaggedVariantKeyCountMessage},
      {std::string(R"({"unbound":{},"bound":{"_0":)") + std::string(kBinding) + "}}", {}, Kind::typeMismatch,
       foundation::kTaggedVariantKeyCountMessage},
      {R"({"unbound":null})", {}, Kind::typeMismatch, {}},
      {R"({"bound":{}})", {}, Kind::keyNotFound, {}},
      {emptyThread, {}, Kind::dataCorrupted, "app-server ThreadID must be a non-empty string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto decoded = foundation::decodeJSON<Association>(*foundation::readJson(c.json));
    if (c.read) {
      EXPECT_EQ(decoded, *c.read);
      continue;
    }
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, *c.kind);
    if (!c.description.empty()) {
      EXPECT_EQ(decoded.error().description, c.description);
    }
  }
}

TEST(CompanionActivationContext, WritesItsThreeMembersAndKeysTablesByAllOfThem) {
  EXPECT_EQ(*foundation::writeJson(toJSON(kContext)),
            R"({"activationID":{"rawValue":"7C9E6679-7425-40DE-944B-E07FC1F90AE7"},)"
            R"("resolvedIdentity":{"processID":812,"windowID":3301},)"
            R"("surfaceID":{"rawValue":"16FD2706-8BAF-433B-82EB-8C7FADA847DA"}})");
  EXPECT_EQ(foundation::decodeJSON<CompanionActivationContext>(toJSON(kContext)), kContext);
  auto missing = foundation::decodeJSON<CompanionActivationContext>(
      *foundation::readJson(R"({"activationID":{"rawValue":"7C9E6679-7425-40DE-944B-E07FC1F90AE7"},)"
                            R"("resolvedIdentity":{"processID":812,"windowID":3301}})"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, foundation::DecodingFailure::Kind::keyNotFound);

  CompanionActivationContext otherSurface = kContext;
  otherSurface.surfaceID = SurfaceID::random();
  const std::unordered_set<CompanionActivationContext> table{kContext, otherSurface};
  EXPECT_EQ(table.size(), 2u);
  EXPECT_TRUE(table.contains(kContext));
}

}  // namespace companion_identity_test
}  // namespace wayfern
