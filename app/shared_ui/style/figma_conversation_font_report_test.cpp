#include "app/shared_ui/style/figma_conversation_font_report.hpp"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <hb-ot.h>
#include <pango/pangocairo.h>

#include <cstdlib>
#include <set>

#include "app/shared_ui/style/figma_conversation_interface_font.hpp"
#include "app/shared_ui/style/freetype_font_backend.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using foundation::testing::TemporaryDirectory;
using ValidationFailure = FigmaConversationFontValidationFailure;
using PreparationFailure = FigmaConversationFontPreparationFailure;

const std::vector<std::string> interfaceNames = {"DMSans-9ptRegular_Regular", "DMSans-9ptRegular_Medium",
                                                 "DMSans-9ptRegular_SemiBold"};

struct FixtureFont {
  std::string family;
  std::string postScriptName;
  std::vector<std::string> axes;       // "tag:min:default:max"
  std::vector<std::string> instances;  // "postscript:tag=value"
};

// Builds the font with the fixture script (python3-fonttools) into the file.
void writeFixtureFont(const std::filesystem::path& file, const FixtureFont& font) {
  std::string command = std::string("/usr/bin/python3 '") + foundation::testing::buildPath("CT_FIXTURE_FONT_SCRIPT") +
                        "' '" + file.string() + "' --family '" + font.family + "' --postscript '" +
                        font.postScriptName + "'";
  for (const auto& axis : font.axes) command += " --axis '" + axis + "'";
  for (const auto& instance : font.instances) command += " --instance '" + instance + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

FixtureFont heroFixture() { return {"Cormorant Garamond", "CormorantGaramond-SemiBold", {}, {}}; }

FixtureFont interfaceFixture(std::string weightAxis = "wght:100:400:1000",
                             std::vector<std::string> names = interfaceNames) {
  FixtureFont font{"DM Sans", "DMSans-Regular", {"opsz:9:14:40", weightAxis}, {}};
  const int weights[] = {400, 500, 600, 700};
  for (std::size_t i = 0; i < names.size(); ++i) {
    font.instances.push_back(names[i] + ":wght=" + std::to_string(weights[i % 4]));
  }
  return font;
}

class FontReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh configuration per test, so one test's registrations cannot prove another's fonts.
    FcConfig* config = FcInitLoadConfigAndFonts();
    ASSERT_TRUE(FcConfigSetCurrent(config));
    FcConfigDestroy(config);
  }

  void writeFonts(const std::optional<FixtureFont>& hero, const std::optional<FixtureFont>& interface) {
    if (hero) writeFixtureFont(resources.path() / "CormorantGaramond-SemiBold.otf", *hero);
    if (interface) writeFixtureFont(resources.path() / "DMSans-Variable.ttf", *interface);
  }

  FigmaConversationFontPreparationReport prepare() {
    return FigmaConversationFontPreparationReport::prepare(resources.path(), backend);
  }

  static FigmaConversationFontAvailability validationFailure(FigmaConversationFontRole role,
                                                             ValidationFailure failure) {
    return {FigmaConversationFontAvailability::SystemFallback{{PreparationFailure::Validation{role, failure}}}};
  }

  TemporaryDirectory resources;
  FreeTypeFontBackend backend;
  const FigmaConversationFontAvailability bundled{FigmaConversationFontAvailability::Bundled{}};
};

TEST_F(FontReportTest, ProvenFontsAreBundledAndReachPango) {
  writeFonts(heroFixture(), interfaceFixture());
  auto report = prepare();
  EXPECT_EQ(report.hero, bundled);
  EXPECT_EQ(report.interface, bundled);

  auto font = FigmaConversationInterfaceFont::make(13, 500, report.interface).description();
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  PangoFont* loaded = pango_font_map_load_font(pango_cairo_font_map_get_default(), context, font.get());
  ASSERT_NE(loaded, nullptr);
  PangoFontDescription* described = pango_font_describe(loaded);
  EXPECT_STREQ(pango_font_description_get_family(described), "DM Sans");
  pango_font_description_free(described);
  g_object_unref(loaded);
  g_object_unref(context);
}

TEST_F(FontReportTest, ValidationFailuresStopTheirRoleOnly) {
  using enum FigmaConversationFontRole;
  struct Case {
    const char* name;
    std::optional<FixtureFont> interfaceFont;
    FigmaConversationFontAvailability expected;
  };
  std::vector<std::string> withoutSemiBold = {interfaceNames[0], interfaceNames[1]};
  std::vector<std::string> withExtra = {interfaceNames[0], interfaceNames[1], interfaceNames[2],
                                        "DMSans-9ptRegular_Bold"};
  const std::vector<Case> cases = {
      {"missing file", std::nullopt,
       validationFailure(interface, {ValidationFailure::ResourceUnavailable{"DMSans-Variable.ttf"}})},
      {"weight axis stops below 600", interfaceFixture("wght:100:400:550"),
       validationFailure(interface, {ValidationFailure::VariationAxisUnavailable{"DMSans-Variable.ttf", "wght", 600}})},
      {"optical size axis missing",
       FixtureFont{"DM Sans",
                   "DMSans-Regular",
                   {"wght:100:400:1000"},
                   {interfaceNames[0] + ":wght=400", interfaceNames[1] + ":wght=500", interfaceNames[2] + ":wght=600"}},
       validationFailure(interface, {ValidationFailure::VariationAxisUnavailable{"DMSans-Variable.ttf", "opsz", 14}})},
      {"a name missing", interfaceFixture("wght:100:400:1000", withoutSemiBold),
       validationFailure(interface, {ValidationFailure::PostScriptNamesMismatch{
                                        "DMSans-Variable.ttf",
                                        {interfaceNames[1], interfaceNames[0], interfaceNames[2]},
                                        {"DMSans-9ptRegular_Medium", "DMSans-9ptRegular_Regular", "DMSans-Regular"}}})},
      {"extra names", interfaceFixture("wght:100:400:1000", withExtra), bundled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    std::filesystem::remove(resources.path() / "DMSans-Variable.ttf");
    writeFonts(heroFixture(), c.interfaceFont);
    auto report = prepare();
    EXPECT_EQ(report.interface, c.expected);
    EXPECT_EQ(report.hero, bundled);
  }
}

TEST_F(FontReportTest, ThePackagedFontsAreProvenAndPangoDrawsTheInterfaceFaceAtTheAskedWeight) {
  const std::filesystem::path packaged = foundation::testing::buildPath("CT_RESOURCE_FONTS");
  for (const char* name : {"CormorantGaramond-SemiBold.otf", "DMSans-Variable.ttf"}) {
    std::filesystem::copy_file(packaged / name, resources.path() / name);
  }
  auto report = prepare();
  ASSERT_EQ(report.hero, bundled);
  ASSERT_EQ(report.interface, bundled);

  PangoFontMap* fontMap = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(fontMap);
  for (double weight : {400.0, 500.0, 600.0}) {
    SCOPED_TRACE(weight);
    auto font = FigmaConversationInterfaceFont::make(13, weight, report.interface).description();
    PangoFont* loaded = pango_font_map_load_font(fontMap, context, font.get());
    ASSERT_NE(loaded, nullptr);
    hb_font_t* shaping = pango_font_get_hb_font(loaded);
    char postScriptName[64] = {};
    unsigned int length = sizeof postScriptName;
    hb_ot_name_get_utf8(hb_font_get_face(shaping), HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &length,
                        postScriptName);
    EXPECT_STREQ(postScriptName, "DMSans-9ptRegular");
    unsigned int axisCount = 0;
    const float* coordinates = hb_font_get_var_coords_design(shaping, &axisCount);
    ASSERT_EQ(axisCount, 2u);  // opsz, wght
    EXPECT_EQ(coordinates[0], 14);
    EXPECT_EQ(coordinates[1], weight);
    g_object_unref(loaded);
  }
  g_object_unref(context);
}

TEST_F(FontReportTest, ABrokenFileHasNoDescriptorsAndOnlyItsRoleFallsBack) {
  const std::filesystem::path packaged = foundation::testing::buildPath("CT_RESOURCE_FONTS");
  auto real = foundation::testing::readTestFile(packaged / "DMSans-Variable.ttf");
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"not a font", "not a font at all"},
      {"cut off in its tables", real.substr(0, real.size() / 2)},
      {"cut off at its last byte", real.substr(0, real.size() - 1)},
      {"cut off in its table directory", real.substr(0, 40)},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    writeFonts(heroFixture(), std::nullopt);
    foundation::testing::writeTestFile(resources.path() / "DMSans-Variable.ttf", c.bytes);
    auto report = prepare();
    EXPECT_EQ(report.interface,
              validationFailure(FigmaConversationFontRole::interface,
                                {ValidationFailure::DescriptorUnavailable{"DMSans-Variable.ttf"}}));
    EXPECT_EQ(report.hero, bundled);
  }
}

// Registration results the font system cannot be made to give on demand; the name checks are scripted too.
class ScriptedFontBackend final : public FontBackend {
 public:
  std::optional<std::vector<FontFaceDescriptor>> descriptors(const std::filesystem::path& file) override {
    return real.descriptors(file);
  }
  FontRegistrationResult registerForProcess(const std::filesystem::path&, std::string_view) override {
    return registration;
  }
  std::optional<std::string> registeredPostScriptName(const std::string& name) override {
    if (unreachable.contains(name)) return std::nullopt;
    return name;
  }

  FreeTypeFontBackend real;
  FontRegistrationResult registration;
  std::set<std::string> unreachable;
};

TEST_F(FontReportTest, RegistrationOutcomeCountsOnlyWhenTheNamesCannotBeReached) {
  writeFonts(heroFixture(), interfaceFixture());
  ScriptedFontBackend scripted;
  scripted.registration = {.succeeded = false, .errorCode = 105};
  auto alreadyRegistered = FigmaConversationFontPreparationReport::prepare(resources.path(), scripted);
  EXPECT_EQ(alreadyRegistered.hero, bundled);
  EXPECT_EQ(alreadyRegistered.interface, bundled);

  scripted.unreachable = {"DMSans-9ptRegular_Medium"};
  auto failed = FigmaConversationFontPreparationReport::prepare(resources.path(), scripted);
  EXPECT_EQ(failed.hero, bundled);
  EXPECT_EQ(
      failed.interface,
      (FigmaConversationFontAvailability{FigmaConversationFontAvailability::SystemFallback{
          {PreparationFailure::Registration{FigmaConversationFontRole::interface, "DMSans-Variable.ttf", 105,
                                            ValidationFailure{ValidationFailure::RegisteredPostScriptNameUnavailable{
                                                "DMSans-9ptRegular_Medium"}}}}}}));

  scripted.registration = {.succeeded = true, .errorCode = 105};
  auto registeredButUnreachable = FigmaConversationFontPreparationReport::prepare(resources.path(), scripted);
  const auto& fallback =
      std::get<FigmaConversationFontAvailability::SystemFallback>(registeredButUnreachable.interface.state);
  EXPECT_EQ(std::get<PreparationFailure::Registration>(fallback.failure.cause).registrationCode, std::nullopt);
}

TEST(FigmaConversationInterfaceFont, WeightGoesToTheAxisWhenBundledAndToNamedWeightsOtherwise) {
  const FigmaConversationFontAvailability bundled{FigmaConversationFontAvailability::Bundled{}};
  const auto fallback = FigmaConversationFontPreparationReport::withoutResourceDirectory().interface;
  struct Case {
    double weight;
    PangoWeight fallbackWeight;
  };
  for (auto c : {Case{400, PANGO_WEIGHT_NORMAL}, Case{500, PANGO_WEIGHT_MEDIUM}, Case{600, PANGO_WEIGHT_SEMIBOLD},
                 Case{700, PANGO_WEIGHT_NORMAL}}) {
    SCOPED_TRACE(c.weight);
    auto own = FigmaConversationInterfaceFont::make(20, c.weight, bundled).description();
    EXPECT_STREQ(pango_font_description_get_family(own.get()), "DM Sans");
    EXPECT_EQ(pango_font_description_get_variations(own.get()), "opsz=14,wght=" + std::to_string(int(c.weight)));
    EXPECT_EQ(pango_font_description_get_size(own.get()), 20 * PANGO_SCALE);
    EXPECT_TRUE(pango_font_description_get_size_is_absolute(own.get()));

    auto system = FigmaConversationInterfaceFont::make(20, c.weight, fallback).description();
    EXPECT_STREQ(pango_font_description_get_family(system.get()), "Sans");
    EXPECT_EQ(pango_font_description_get_variations(system.get()), nullptr);
    EXPECT_EQ(pango_font_description_get_weight(system.get()), c.fallbackWeight);
  }
  // The optical size stays 14 at every point size.
  EXPECT_EQ(FigmaConversationInterfaceFont::make(10, 600, bundled).variations(), "opsz=14,wght=600");
}

TEST(FigmaConversationFontPreparationReport, WithoutResourceDirectoryBothRolesFallBack) {
  auto report = FigmaConversationFontPreparationReport::withoutResourceDirectory();
  const FigmaConversationFontAvailability expected{
      FigmaConversationFontAvailability::SystemFallback{{PreparationFailure::BundleResourceDirectoryUnavailable{}}}};
  EXPECT_EQ(report.hero, expected);
  EXPECT_EQ(report.interface, expected);
  EXPECT_EQ(rawValue(FigmaConversationFontRole::interface), "interface");
}

}  // namespace
}  // namespace wayfern
