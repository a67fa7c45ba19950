#include "app/shared_ui/style/freetype_font_backend.hpp"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_SFNT_NAMES_H
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <fmt/format.h>
#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string_view>

#include "foundation/files/bounded_file_read.hpp"

namespace wayfern {
namespace {

using FreeTypeLibrary = std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)>;
using FreeTypeFace = std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)>;

FreeTypeLibrary freeTypeOpenLibrary() {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return {nullptr, FT_Done_FreeType};
  return {library, FT_Done_FreeType};
}

// Faces over bytes the caller keeps alive for as long as the face.
FreeTypeFace freeTypeOpenFace(FT_Library library, const std::string& bytes, FT_Long index) {
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()),
                         index, &face) != 0) {
    return {nullptr, FT_Done_Face};
  }
  return {face, FT_Done_Face};
}

// Far above any font the package carries; a larger file is not one of ours.
constexpr std::size_t freeTypeFontFileMaximumBytes = 64 * 1024 * 1024;

std::uint64_t sfntRead(const std::string& bytes, std::uint64_t offset, int width) {
  std::uint64_t value = 0;
  for (int i = 0; i < width; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

bool sfntDirectoryLiesInsideFile(const std::string& bytes, std::uint64_t offset) {
  const std::uint64_t size = bytes.size();
  if (offset + 12 > size) return false;
  const std::uint64_t tables = sfntRead(bytes, offset + 4, 2);
  if (offset + 12 + 16 * tables > size) return false;
  for (std::uint64_t i = 0; i < tables; ++i) {
    const std::uint64_t record = offset + 12 + 16 * i;
    if (sfntRead(bytes, record + 8, 4) + sfntRead(bytes, record + 12, 4) > size) return false;
  }
  return true;
}

// A cut-off file still opens as a face (FreeType drops the tables that run past its end), so the
// table directory is checked first: every table it lists must lie inside the file.
bool sfntTablesLieInsideFile(const std::string& bytes) {
  if (bytes.size() < 12) return false;
  switch (sfntRead(bytes, 0, 4)) {
    case 0x00010000:
    case 0x4F54544F:  // "OTTO"
    case 0x74727565:  // "true"
      return sfntDirectoryLiesInsideFile(bytes, 0);
    case 0x74746366: {  // "ttcf": a collection, one directory per face
      const std::uint64_t faces = sfntRead(bytes, 8, 4);
      if (12 + 4 * faces > bytes.size()) return false;
      for (std::uint64_t i = 0; i < faces; ++i) {
        if (!sfntDirectoryLiesInsideFile(bytes, sfntRead(bytes, 12 + 4 * i, 4))) return false;
      }
      return true;
    }
    case 0x774F4646:  // "wOFF"
    case 0x774F4632:  // "wOF2": FreeType checks the compressed forms as it unpacks them
      return true;
    default:
      return false;
  }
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

// An instance without a PostScript name of its own is known by the default face's name, "_" and the
// instance's style name ("DMSans-9ptRegular_Medium"), without the characters PostScript names exclude.
std::optional<std::string> freeTypeInstancePostScriptName(const std::string& defaultName,
                                                          const std::optional<std::string>& styleName) {
  if (!styleName) return std::nullopt;
  std::string name = defaultName + "_";
  for (char c : *styleName) {
    bool excluded = c <= ' ' || c >= 127 || std::string_view("[](){}<>/%").find(c) != std::string_view::npos;
    if (!excluded) name.push_back(c);
  }
  return name;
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
    if (nameId != 0 && nameId != 0xFFFF) {
      instance.postScriptName = freeTypeNameById(face, nameId);
    } else if (base.postScriptName) {
      instance.postScriptName = freeTypeInstancePostScriptName(*base.postScriptName,
                                                               freeTypeNameById(face, variations->namedstyle[s].strid));
    }
    out.push_back(std::move(instance));
  }
  FT_Done_MM_Var(library, variations);
}

}  // namespace

std::optional<std::vector<FontFaceDescriptor>> FreeTypeFontBackend::descriptors(const std::filesystem::path& file) {
  auto contents = foundation::readRegularFile(file, freeTypeFontFileMaximumBytes);
  if (!contents || !sfntTablesLieInsideFile(contents->bytes)) return std::nullopt;
  FreeTypeLibrary library = freeTypeOpenLibrary();
  if (!library) return std::nullopt;
  FreeTypeFace collection = freeTypeOpenFace(library.get(), contents->bytes, -1);
  if (!collection) return std::nullopt;
  std::vector<FontFaceDescriptor> result;
  for (FT_Long index = 0; index < collection->num_faces; ++index) {
    FreeTypeFace face = freeTypeOpenFace(library.get(), contents->bytes, index);
    if (face) freeTypeAppendFaceDescriptors(library.get(), face.get(), result);
  }
  return result;
}

FontRegistrationResult FreeTypeFontBackend::registerForProcess(const std::filesystem::path& file,
                                                              std::string_view family) {
  // A scan rule gives the file's faces the family the views ask for as they are added; it applies to
  // this file alone.
  gchar* filePath = g_markup_escape_text(file.c_str(), -1);
  gchar* familyName = g_markup_escape_text(std::string(family).c_str(), -1);
  std::string rule = fmt::format(
      "<?xml version=\"1.0\"?><fontconfig><match target=\"scan\"><test name=\"file\"><string>{}</string></test>"
      "<edit name=\"family\" mode=\"append_last\"><string>{}</string></edit></match></fontconfig>",
      filePath, familyName);
  g_free(filePath);
  g_free(familyName);
  FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(rule.c_str()), FcFalse);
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
