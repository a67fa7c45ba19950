#pragma once
// The marking pass before the parse: a per-document marker is put before every tag and comment inside
// pre elements and before every closing script tag, so the reader can take each text exactly as the
// page wrote it, up to the marker, whatever the parser does with the white space around tags.
#include <string>
#include <string_view>

namespace wayfern {

// "dursa_" followed by the 32 upper-case hexadecimal digits of a new random UUID.
std::string newHtmlEndMarker();

// `text` unchanged except for the markers inserted.
std::string markHtmlText(std::string_view text, std::string_view endMarker);

}  // namespace wayfern
