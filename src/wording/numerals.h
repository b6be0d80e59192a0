#pragma once

#include <QString>

// Spells every ASCII digit of text as its Chinese upper-case numeral, digit by digit, and drops everything
// else: "2011-10-25" becomes 贰零壹壹壹零贰伍. No place-value characters are ever produced.
QString ToChineseUpperDigits(const QString& text);
