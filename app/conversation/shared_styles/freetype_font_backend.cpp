#include "app/conversation/shared_styles/freetype_font_backend.hpp"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_SFNT_NAMES_H
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <memory>
#include <set>

namespace wayfern {
namespace {

using FreeTypeLibrary = std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)>;
using FreeTypeFace = std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)>;

FreeTypeLibrary freeTypeOpenLibrary() {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return {nullptr, FT_Done_FreeType};
  return {library, FT_Done_FreeType};
}

FreeTypeFace freeTypeOpenFace(FT_Library library, const std::filesystem::path& file, FT_Long index) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.c_str(), index, &face) != 0) return {nullptr, FT_Done_Face};
  return {face, FT_Done_Face};
}

// A name-table entry as text; PostScript names are ASCII, so UTF-16 entries keep their low bytes.
std::optional<std::string> freeTypeNameById(FT_Face face, FT_UInt nameId) {
  std::optional<std::string> macName;
  FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName entry;
    if (FT_Get_Sfnt_Name(face, i, &entry) != 0 || entry.name_id != nameId) continue;
    if (entry.platform_id == 3 || entry.platform_id == 0) {
      std::string text;
      for (FT_UInt b = 1; b < entry.string_len; b += 2) text.push_back(static_cast<char>(entry.string[b]));
      return text;
    }
    if (entry.platform_id == 1) macName.emplace(reinterpret_cast<const char*>(entry.string), entry.string_len);
  }
  return macName;
}

void freeTypeAppendFaceDescriptors(FT_Library library, FT_Face face, std::vector<FontFaceDescriptor>& out) {
  FontFaceDescriptor base;
  if (const char* name = FT_Get_Postscript_Name(face)) base.postScriptName = name;
  FT_MM_Var* variations = nullptr;
  if (FT_HAS_MULTIPLE_MASTERS(face) && FT_Get_MM_Var(face, &variations) == 0) {
    for (FT_UInt a = 0; a < variations->num_axis; ++a) {
      const FT_Var_Axis& axis = variations->axis[a];
      base.axes.push_back({static_cast<std::uint32_t>(axis.tag), axis.minimum / 65536.0, axis.maximum / 65536.0});
    }
  }
  out.push_back(base);
  if (!variations) return;
  // Named instances are faces of their own to the applications that ask for them by name.
  for (FT_UInt s = 0; s < variations->num_namedstyles; ++s) {
    FontFaceDescriptor instance{.postScriptName = std::nullopt, .axes = base.axes};
    FT_UInt nameId = variations->namedstyle[s].psid;
    if (nameId != 0 && nameId != 0xFFFF) instance.postScriptName = freeTypeNameById(face, nameId);
    out.push_back(std::move(instance));
  }
  FT_Done_MM_Var(library, variations);
}

}  // namespace

std::optional<std::vector<FontFaceDescriptor>> FreeTypeFontBackend::descriptors(const std::filesystem::path& file) {
  FreeTypeLibrary library = freeTypeOpenLibrary();
  if (!library) return std::nullopt;
  FreeTypeFace collection = freeTypeOpenFace(library.get(), file, -1);
  if (!collection) return std::nullopt;
  std::vector<FontFaceDescriptor> result;
  for (FT_Long index = 0; index < collection->num_faces; ++index) {
    FreeTypeFace face = freeTypeOpenFace(library.get(), file, index);
    if (face) freeTypeAppendFaceDescriptors(library.get(), face.get(), result);
  }
  return result;
}

FontRegistrationResult FreeTypeFontBackend::registerForProcess(const std::filesystem::path& file) {
  // The application font set of this process's configuration: nothing is installed for anyone else.
  bool added = FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file.c_str())) == FcTrue;
  if (added) {
    PangoFontMap* fontMap = pango_cairo_font_map_get_default();
    if (PANGO_IS_FC_FONT_MAP(fontMap)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(fontMap));
  }
  return {.succeeded = added, .errorCode = std::nullopt};
}

std::optional<std::string> FreeTypeFontBackend::registeredPostScriptName(const std::string& name) {
  std::set<std::filesystem::path> files;
  if (FcFontSet* fonts = FcConfigGetFonts(nullptr, FcSetApplication)) {
    for (int i = 0; i < fonts->nfont; ++i) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch) {
        files.insert(reinterpret_cast<const char*>(file));
      }
    }
  }
  for (const auto& file : files) {
    auto faces = descriptors(file);
    if (!faces) continue;
    bool found =
        std::ranges::any_of(*faces, [&](const FontFaceDescriptor& face) { return face.postScriptName == name; });
    if (found) return name;
  }
  return std::nullopt;
}

}  // namespace wayfern
