#pragma once
// The passes over a large message's bytes that run 32 bytes a round with AVX2, where the processor has
// it; each leaves the rest, and the whole on other processors, to its plain loop.
#include <cstddef>

namespace native_host {

bool hasWideVectors();

// Bytes from `data` up to the first that a JSON string cannot take plainly (a quote, a backslash, a
// control character or a byte of a multi-byte sequence), in steps of 32; a count of 32-byte steps only.
std::size_t plainStringBytes(const char* data, std::size_t size);

// Base64 of groups of three bytes, 24 bytes into 32 characters a round; the bytes taken, a multiple of 24.
// It reads 4 bytes past the last it takes.
std::size_t encodeBase64Groups(const unsigned char* in, std::size_t size, char* out);

}  // namespace native_host
