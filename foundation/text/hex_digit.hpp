#pragma once
// Hexadecimal digits, one byte at a time.

namespace foundation::text {

// The value of a hexadecimal digit of either case (0 to 15), or -1 for any other byte.
constexpr int hexDigitValue(unsigned char byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  return -1;
}

// 0 to 9 and a to f only: the digits of lowercase hex text.
constexpr bool isLowercaseHexDigit(unsigned char byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'f');
}

}  // namespace foundation::text
