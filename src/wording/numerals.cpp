#include "numerals.h"

#include <array>

namespace {

const std::array<QChar, 10> kUpperDigits = {u'零', u'壹', u'贰', u'叁', u'肆',
                                            u'伍', u'陆', u'柒', u'捌', u'玖'};

} // namespace

QString ToChineseUpperDigits(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (const QChar ch : text) {
        // Only ASCII digits count; QChar::isDigit would also accept full-width and other scripts' digits.
        if (ch >= u'0' && ch <= u'9') {
            result.append(kUpperDigits[static_cast<std::size_t>(ch.unicode() - u'0')]);
        }
    }
    return result;
}
