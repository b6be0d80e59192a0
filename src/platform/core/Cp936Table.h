#pragma once

// The character of each CP936 two-byte code (lead byte 0x81..0xFE, trail byte 0x40..0xFE without
// 0x7F), in order of lead and trail byte; a code without a character holds U+FFFD. Made at build time
// from ICU's converter (Cp936TableGenerator.cpp).
constexpr int cp936TwoByteCount = (0xFE - 0x81 + 1) * (0xFE - 0x40);
extern const char16_t cp936TwoByte[cp936TwoByteCount];
