#include "lunar.h"

#include <QDate>

#include <cstdlib>

// One record per Gregorian year, 1901 first. Byte 0 (the most significant): bit 7 set means 1 January lies in
// lunar month 12, clear means month 11; bits 0-6 are that day's number within the month. Bytes 1-2: the
// lengths of 16 lunar months counted from that one, the first in the highest bit, set = 30 days, clear = 29.
// Byte 3: the month number a leap month follows within those 16 months, 0 for none.
const std::array<std::uint32_t, 150> LunarYearTable = {
    // clang-format off
    // 1901-1910
    0x0B52BA00u, 0x16A95D00u, 0x83A93705u, 0x0E749B00u, 0x1AB65500u,
    0x87B55504u, 0x1155AA00u, 0x1CA6B500u, 0x8AA57502u, 0x1452BA00u,
    // 1911-1920
    0x81526E06u, 0x0DE93700u, 0x18749700u, 0x86EA9605u, 0x106D5500u,
    0x1A35AA00u, 0x884B6A02u, 0x13A56D00u, 0x1ED26E07u, 0x0BD25E00u,
    // 1921-1930
    0x17E92E00u, 0x84D92D05u, 0x0FDA9500u, 0x195B5200u, 0x8756D404u,
    0x114ADA00u, 0x1CA55D00u, 0x89A4BD02u, 0x15D25D00u, 0x82B25B06u,
    // 1931-1940
    0x0DB52B00u, 0x18BA9500u, 0x86B6A505u, 0x1056B400u, 0x1A4ADA00u,
    0x8749BA03u, 0x13A4BB00u, 0x1EB25B07u, 0x0B725700u, 0x16752B00u,
    // 1941-1950
    0x846D2A06u, 0x0FAD5500u, 0x1955AA00u, 0x86556C04u, 0x12C97600u,
    0x1C64B700u, 0x8AE4AE02u, 0x15EA5600u, 0x83DA5507u, 0x0D5B2A00u,
    // 1951-1960
    0x18AD5500u, 0x85AAD505u, 0x10536A00u, 0x1BA96D00u, 0x88A95D03u,
    0x13D4AE00u, 0x81D4AB08u, 0x0CBA5500u, 0x165AAA00u, 0x8356AA06u,
    // 1961-1970
    0x0FAAD500u, 0x1952DA00u, 0x8652BA04u, 0x11A95D00u, 0x1DD49B00u,
    0x8A749B03u, 0x15B65500u, 0x82AD5507u, 0x0D55AA00u, 0x18A5B500u,
    // 1971-1980
    0x85A57505u, 0x0F52B600u, 0x1B693700u, 0x89E93704u, 0x13749700u,
    0x81EA9608u, 0x0C6D5200u, 0x162DAA00u, 0x834B6A06u, 0x0EA56D00u,
    // 1981-1990
    0x1AD26E00u, 0x87D25E04u, 0x12E92E00u, 0x1DEC960Au, 0x0BDA9500u,
    0x155B5200u, 0x8256D206u, 0x0C2ADA00u, 0x18A4DD00u, 0x85A4BD05u,
    // 1991-2000
    0x10D25D00u, 0x1BD92D00u, 0x89B52B03u, 0x14BA9500u, 0x81B59508u,
    0x0B56B200u, 0x162ADA00u, 0x8349B605u, 0x0E64BB00u, 0x19B25B00u,
    // 2001-2010
    0x876A5704u, 0x12752B00u, 0x1DB69500u, 0x8AAD5502u, 0x1555AA00u,
    0x82556C07u, 0x0DC97600u, 0x1764B700u, 0x86E4AE05u, 0x11EA5600u,
    // 2011-2020
    0x1B6D2A00u, 0x885AAA04u, 0x14AD5500u, 0x81AAD509u, 0x0B52EA00u,
    0x16A96D00u, 0x84A95D06u, 0x0FD4AE00u, 0x1AEA4D00u, 0x87BA5504u,
    // 2021-2030
    0x125AAA00u, 0x1DAB5500u, 0x8AA6D502u, 0x1452DA00u, 0x8252BA06u,
    0x0DA93B00u, 0x18B49B00u, 0x85749B05u, 0x11B54D00u, 0x1CD6A900u,
    // 2031-2040
    0x8835AA03u, 0x13A5B500u, 0x81A5750Bu, 0x0B52B600u, 0x16693700u,
    0x84E92F06u, 0x10F49700u, 0x1A754B00u, 0x876D5205u, 0x112D6900u,
    // 2041-2050
    0x1D95B500u, 0x8AA56D02u, 0x15D26E00u, 0x82D25E07u, 0x0EE92E00u,
    0x19EA9600u, 0x86DA9505u, 0x105B4A00u, 0x1CAB6900u, 0x882AD803u,
    // clang-format on
};

const std::array<QString, 12> LunarMonthNames = {
    QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"),
    QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("七"), QStringLiteral("八"),
    QStringLiteral("九"), QStringLiteral("十"), QStringLiteral("冬"), QStringLiteral("腊"),
};

const std::array<QString, 30> LunarDayNames = {
    QStringLiteral("初一"), QStringLiteral("初二"), QStringLiteral("初三"), QStringLiteral("初四"),
    QStringLiteral("初五"), QStringLiteral("初六"), QStringLiteral("初七"), QStringLiteral("初八"),
    QStringLiteral("初九"), QStringLiteral("初十"), QStringLiteral("十一"), QStringLiteral("十二"),
    QStringLiteral("十三"), QStringLiteral("十四"), QStringLiteral("十五"), QStringLiteral("十六"),
    QStringLiteral("十七"), QStringLiteral("十八"), QStringLiteral("十九"), QStringLiteral("二十"),
    QStringLiteral("廿一"), QStringLiteral("廿二"), QStringLiteral("廿三"), QStringLiteral("廿四"),
    QStringLiteral("廿五"), QStringLiteral("廿六"), QStringLiteral("廿七"), QStringLiteral("廿八"),
    QStringLiteral("廿九"), QStringLiteral("三十"),
};

namespace {

constexpr int kMonthsPerRecord = 16;

bool IsGregorianLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace

int DayNumberInYear(const QDate& date) {
    static constexpr std::array<int, 12> kMonthLengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int days = date.day();
    for (int month = 1; month < date.month(); ++month) {
        days += kMonthLengths[static_cast<std::size_t>(month - 1)];
        if (month == 2 && IsGregorianLeapYear(date.year())) {
            ++days;
        }
    }
    return days;
}

int LunarDateCode(const QDate& date) {
    const int year = date.year();
    if (year < LunarFirstYear || year > LunarLastYear) {
        return 0;
    }
    const std::uint32_t record = LunarYearTable[static_cast<std::size_t>(year - LunarFirstYear)];
    const int byte0 = static_cast<int>((record >> 24) & 0xFFu);
    const int mask = static_cast<int>((record >> 8) & 0xFFFFu);
    const int leap = static_cast<int>(record & 0xFFu);
    const int start = (byte0 & 0x80) != 0 ? 12 : 11;
    const int first = byte0 & 0x7F;

    std::array<int, kMonthsPerRecord> length{};
    for (int k = 0; k < kMonthsPerRecord; ++k) {
        length[static_cast<std::size_t>(k)] = (mask & (1 << (15 - k))) != 0 ? 30 : 29;
    }

    // A leap month repeats the number of the month before it, marked negative. Comparing the marked value
    // with leap keeps the leap month itself from being repeated.
    std::array<int, kMonthsPerRecord + 1> number{};
    number[0] = start;
    for (std::size_t k = 0; k < kMonthsPerRecord; ++k) {
        if (number[k] == leap) {
            number[k + 1] = -leap;
        } else {
            const int next = std::abs(number[k]) + 1;
            number[k + 1] = next > 12 ? 1 : next;
        }
    }

    const int n = DayNumberInYear(date) - 1;
    int month = 0;
    int day = 0;
    if (n <= length[0] - first) {
        day = first + n;
        month = number[0];
        // The record does not say whether the month in progress on 1 January is a leap month; the end of the
        // previous year does.
        if (year > LunarFirstYear && LunarDateCode(QDate(year - 1, 12, 31)) < 0) {
            month = -month;
        }
    } else {
        int elapsed = length[0] - first;
        std::size_t k = 1;
        while (k < kMonthsPerRecord && n > elapsed + length[k]) {
            elapsed += length[k];
            ++k;
        }
        month = number[k];
        day = n - elapsed;
    }
    return month > 0 ? month * 100 + day : month * 100 - day;
}

QString LunarMonthText(const QDate& date) {
    const int month = LunarDateCode(date) / 100;
    if (month > 0) {
        return LunarMonthNames[static_cast<std::size_t>(month - 1)] + QStringLiteral("月");
    }
    if (month < 0) {
        // A leap month carries no 月: 闰四, not 闰四月.
        return QStringLiteral("闰") + LunarMonthNames[static_cast<std::size_t>(-month - 1)];
    }
    return {};
}

QString LunarDayText(const QDate& date) {
    const int code = LunarDateCode(date);
    if (code == 0) {
        return {};
    }
    return LunarDayNames[static_cast<std::size_t>(std::abs(code) % 100 - 1)];
}

int LunarYear(const QDate& date) {
    const int month = std::abs(LunarDateCode(date)) / 100;
    if (month == 0) {
        return 0;
    }
    // January and February still belong to the previous lunar year while its months 冬 and 腊 last; the
    // eleventh month always holds the winter solstice, so no other month reaches back across 1 January.
    return date.month() <= 2 && month >= 11 ? date.year() - 1 : date.year();
}

namespace {

// Years of the sixty-year cycle are counted from 4 CE, a 甲子 year.
constexpr int kCycleStart = 4;

int CyclePosition(int lunarYear, int length) {
    return ((lunarYear - kCycleStart) % length + length) % length;
}

} // namespace

QString StemBranchName(int lunarYear) {
    static const QString stems = QStringLiteral("甲乙丙丁戊己庚辛壬癸");
    static const QString branches = QStringLiteral("子丑寅卯辰巳午未申酉戌亥");
    return QString(stems.at(CyclePosition(lunarYear, 10))) + branches.at(CyclePosition(lunarYear, 12));
}

QString ZodiacAnimal(int lunarYear) {
    static const QString animals = QStringLiteral("鼠牛虎兔龙蛇马羊猴鸡狗猪");
    return animals.at(CyclePosition(lunarYear, 12));
}
