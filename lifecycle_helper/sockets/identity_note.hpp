#pragma once
// The code identifier an unlisted (ad hoc) build of ours carries in its executable: an ELF note of owner
// "Corvane", type 1, whose description is the identifier, in the section ".note.corvane.identity". A
// program embeds it by defining CORVANE_IDENTITY_NOTE once, in its main source.
#include <cstdint>
#include <optional>
#include <string>

namespace lifecycle_helper {

inline constexpr char kIdentityNoteSection[] = ".note.corvane.identity";
inline constexpr char kIdentityNoteOwner[] = "Corvane";
inline constexpr std::uint32_t kIdentityNoteType = 1;

template <std::size_t IdentifierSize>
struct IdentityNote {
  static constexpr std::uint32_t kDescriptionRoom = (IdentifierSize + 3) / 4 * 4;
  std::uint32_t ownerSize = sizeof kIdentityNoteOwner;
  std::uint32_t descriptionSize = IdentifierSize - 1;
  std::uint32_t type = kIdentityNoteType;
  char owner[sizeof kIdentityNoteOwner];
  char description[kDescriptionRoom];
};

// The identifier of the executable open at `descriptor` (a 64-bit little-endian ELF file), or nothing
// when it carries no well-formed note.
std::optional<std::string> readIdentityNote(int descriptor);

}  // namespace lifecycle_helper

// `identifier` is a string literal.
#define CORVANE_IDENTITY_NOTE(identifier)                                                                         \
  [[gnu::used, gnu::retain, gnu::section(".note.corvane.identity"),                                               \
    gnu::aligned(4)]] constexpr ::lifecycle_helper::IdentityNote<sizeof(identifier)>                              \
      corvaneIdentityNote {                                                                                       \
    sizeof ::lifecycle_helper::kIdentityNoteOwner, sizeof(identifier) - 1, ::lifecycle_helper::kIdentityNoteType, \
        "Corvane", identifier                                                                                     \
  }
