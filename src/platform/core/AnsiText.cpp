#include "AnsiText.h"

#include "Cp936Table.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

// Two-byte codes: lead 0x81..0xFE, trail 0x40..0x7E or 0x80..0xFE.
constexpr int leadCount = 0xFE - 0x81 + 1;
constexpr int trailCount = 0xFE - 0x40; // 0x40..0xFE without 0x7F
constexpr int twoByteCount = leadCount * trailCount;
static_assert(twoByteCount == cp936TwoByteCount);
// Four-byte codes count in the mixed base (10, 126, 10) from 81 30 81 30. The BMP characters that have
// no two-byte code take the first ones; U+10000.. follow linearly from 90 30 81 30.
constexpr int fourByteBmpCount = 39420;
constexpr std::uint32_t supplementaryBase = 189000; // linear index of 90 30 81 30
constexpr char16_t replacement = 0xFFFD;
constexpr char16_t euro = 0x20AC;

int trailIndex(std::uint8_t trail) {
    return trail < 0x80 ? trail - 0x40 : trail - 0x41;
}
bool isLead(std::uint8_t b) {
    return b >= 0x81 && b <= 0xFE;
}
bool isTrail(std::uint8_t b) {
    return b >= 0x40 && b <= 0xFE && b != 0x7F;
}
bool isDigit(std::uint8_t b) {
    return b >= 0x30 && b <= 0x39;
}

std::uint32_t linearIndex(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4) {
    const std::uint32_t high =
        static_cast<std::uint32_t>(b1 - 0x81) * 10 + static_cast<std::uint32_t>(b2 - 0x30);
    return (high * 126 + static_cast<std::uint32_t>(b3 - 0x81)) * 10 + static_cast<std::uint32_t>(b4 - 0x30);
}

std::uint32_t fourByteCode(std::uint32_t linear) {
    const std::uint32_t b4 = linear % 10;
    linear /= 10;
    const std::uint32_t b3 = linear % 126;
    linear /= 126;
    const std::uint32_t b2 = linear % 10;
    const std::uint32_t b1 = linear / 10;
    return ((0x81 + b1) << 24) | ((0x30 + b2) << 16) | ((0x81 + b3) << 8) | (0x30 + b4);
}

// The two-byte codes are read from a table made at build time (Cp936Table.h). The four-byte codes and the
// encoding are lookup tables built from ICU when first needed. ICU's "GBK" is Microsoft's CP936
// (user-defined areas as private-use characters, 0x80 as the euro sign). Its "GB18030" gives 82 two-byte
// codes a different character than CP936 does (A8BC = U+1E3F instead of U+E7C7, the FE5x radicals, ...);
// those codes are always read the CP936 way here. So that such a character still has a representation, it
// takes over the four-byte code of its private-use twin, which needs none (the twin is written with two
// bytes). Reading two-byte text, the commonest need, builds nothing.

QString decodeWith(const char* name, const QByteArray& bytes) {
    QStringDecoder decoder(name);
    if (!decoder.isValid())
        return {};
    return decoder.decode(bytes);
}

// Every two-byte code, in order of lead and trail byte.
QByteArray twoByteCodes() {
    QByteArray codes(qsizetype(twoByteCount) * 2, Qt::Uninitialized);
    char* out = codes.data();
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail != 0x7F) {
                *out++ = static_cast<char>(lead);
                *out++ = static_cast<char>(trail);
            }
        }
    }
    return codes;
}

// The four-byte codes of the BMP, and the bytes for every BMP character.
struct Tables {
    std::array<char16_t, fourByteBmpCount> fourByte{};
    // Bytes for every BMP character, big-endian in one word: <= 0xFF one byte, <= 0xFFFF two, else four.
    std::array<std::uint32_t, 0x10000> encoded{};

    Tables() {
        const char16_t* twoByte = cp936TwoByte;
        const QString gb18030 = decodeWith("GB18030", twoByteCodes());
        QByteArray fourCodes;
        fourCodes.reserve(fourByteBmpCount * 4);
        for (std::uint32_t i = 0; i < fourByteBmpCount; ++i) {
            const std::uint32_t code = fourByteCode(i);
            for (int shift = 24; shift >= 0; shift -= 8)
                fourCodes.append(static_cast<char>((code >> shift) & 0xFF));
        }
        const QString four = decodeWith("GB18030", fourCodes);

        const bool sane = gb18030.size() == twoByteCount && four.size() == fourByteBmpCount;
        fourByte.fill(replacement);
        if (sane) {
            for (int i = 0; i < fourByteBmpCount; ++i)
                fourByte[static_cast<std::size_t>(i)] = four[i].unicode();
        }

        for (char16_t c = 0; c < 0x80; ++c)
            encoded[c] = c;
        encoded[euro] = 0x80;
        for (int i = 0; i < twoByteCount; ++i) {
            const char16_t c = twoByte[static_cast<std::size_t>(i)];
            if (c != replacement && encoded[c] == 0) {
                const int trail = i % trailCount;
                encoded[c] = static_cast<std::uint32_t>(((0x81 + i / trailCount) << 8) |
                                                        (trail < 0x3F ? 0x40 + trail : 0x41 + trail));
            }
        }
        if (sane) {
            // Where each character stands among the four-byte codes (each stands there once at most).
            std::vector<std::int32_t> fourByteAt(0x10000, -1);
            for (std::size_t j = fourByte.size(); j-- > 0;)
                fourByteAt[fourByte[j]] = static_cast<std::int32_t>(j);
            for (int i = 0; i < twoByteCount; ++i) {
                const char16_t ours = twoByte[static_cast<std::size_t>(i)];
                const char16_t theirs = gb18030[i].unicode();
                if (ours == theirs || encoded[theirs] != 0) // the euro sign keeps its byte 0x80
                    continue;
                // U+FFFD may stand more than once: looked for from the start, as each time.
                const auto j = ours == replacement
                                   ? std::find(fourByte.cbegin(), fourByte.cend(), ours) - fourByte.cbegin()
                                   : fourByteAt[ours];
                if (j >= 0 && j < static_cast<std::ptrdiff_t>(fourByte.size())) {
                    fourByte[static_cast<std::size_t>(j)] = theirs;
                    fourByteAt[ours] = -1;
                }
            }
        }
        for (std::uint32_t i = 0; i < fourByteBmpCount; ++i) {
            const char16_t c = fourByte[i];
            if (c != replacement && encoded[c] == 0)
                encoded[c] = fourByteCode(i);
        }
        // U+FFFD has a four-byte code of its own; it also stands in for half a surrogate pair.
        encoded[replacement] = 0x8431A437;
    }
};

const Tables& tables() {
    static const Tables instance;
    return instance;
}

void appendCode(QByteArray& out, std::uint32_t code) {
    if (code > 0xFFFF) {
        out.append(static_cast<char>(code >> 24));
        out.append(static_cast<char>((code >> 16) & 0xFF));
    }
    if (code > 0xFF)
        out.append(static_cast<char>((code >> 8) & 0xFF));
    out.append(static_cast<char>(code & 0xFF));
}

} // namespace

bool hasUtf8Bom(const QByteArray& bytes) {
    return bytes.startsWith("\xEF\xBB\xBF");
}

QByteArray encodeAnsiText(const QString& text) {
    // Plain ASCII text needs no tables.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toLatin1();
    const Tables& t = tables();
    QByteArray out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t scalar = QChar::surrogateToUcs4(c, text[i + 1].unicode());
            ++i;
            appendCode(out, fourByteCode(supplementaryBase + (scalar - 0x10000)));
        } else if (QChar::isSurrogate(c)) {
            // Half a surrogate pair is no character; it is written as U+FFFD.
            appendCode(out, t.encoded[replacement]);
        } else if (c == 0) {
            out.append('\0');
        } else {
            const std::uint32_t code = t.encoded[c];
            appendCode(out, code != 0 ? code : t.encoded[replacement]);
        }
    }
    return out;
}

namespace {

// Decodes GBK/GB18030 bytes. A byte sequence that is no code becomes U+FFFD; with `invalidAt` given, the
// decoding stops there instead and stores its offset.
QString decodeGb(const QByteArray& bytes, qsizetype* invalidAt) {
    // Plain ASCII bytes (most profile files) need no tables.
    if (std::all_of(bytes.cbegin(), bytes.cend(), [](char b) { return static_cast<std::uint8_t>(b) < 0x80; }))
        return QString::fromLatin1(bytes);
    const auto byteAt = [&bytes](qsizetype i) { return static_cast<std::uint8_t>(bytes[i]); };
    // GB18030 writes U+FFFD itself as 84 31 A4 37; that code is a character, not a failure.
    static const std::uint32_t replacementLinear = linearIndex(0x84, 0x31, 0xA4, 0x37);
    QString out;
    out.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const std::uint8_t b1 = byteAt(i);
        char32_t c = replacement;
        qsizetype length = 1;
        bool valid = true;
        if (b1 < 0x80) {
            c = b1;
        } else if (b1 == 0x80) {
            c = euro;
        } else if (isLead(b1) && i + 1 < bytes.size() && isTrail(byteAt(i + 1))) {
            c = cp936TwoByte[(b1 - 0x81) * trailCount + trailIndex(byteAt(i + 1))];
            length = 2;
            valid = c != replacement;
        } else if (isLead(b1) && i + 3 < bytes.size() && isDigit(byteAt(i + 1)) && isLead(byteAt(i + 2)) &&
                   isDigit(byteAt(i + 3))) {
            const std::uint32_t linear = linearIndex(b1, byteAt(i + 1), byteAt(i + 2), byteAt(i + 3));
            if (linear < fourByteBmpCount) {
                c = tables().fourByte[linear];
                valid = c != replacement || linear == replacementLinear;
            } else if (linear >= supplementaryBase && linear - supplementaryBase <= 0x10FFFF - 0x10000) {
                c = 0x10000 + (linear - supplementaryBase);
            } else {
                valid = false;
            }
            length = 4;
        } else {
            // A byte that starts nothing valid: only it is replaced, so the ASCII after it survives.
            valid = false;
        }
        if (!valid && invalidAt) {
            *invalidAt = i;
            return out;
        }
        if (c > 0xFFFF)
            out.append(QChar::fromUcs4(c));
        else
            out.append(QChar(static_cast<char16_t>(c)));
        i += length;
    }
    return out;
}

} // namespace

QString decodeAnsiText(const QByteArray& bytes) {
    if (hasUtf8Bom(bytes))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    return decodeGb(bytes, nullptr);
}

std::optional<QString> decodeAnsiTextStrict(const QByteArray& bytes, qsizetype* invalidAt) {
    qsizetype at = -1;
    QString text = decodeGb(bytes, &at);
    if (invalidAt)
        *invalidAt = at;
    if (at >= 0)
        return std::nullopt;
    return text;
}
