/*
 * Writes a number with fixed decimals and comma grouping, independent of the system locale. The
 * rounding is done first on the absolute value, then sign, grouped integer digits and decimals are
 * joined.
 */
#include "game/core/NumberFormat.h"

#include "engine/core/Log.h"

#include <cmath>
#include <fmt/format.h>

namespace {

/// The decimals of an "N<digit>" format, or -1.
int decimalsOf(std::string_view format) {
    if (format.size() == 2 && format[0] == 'N' && format[1] >= '0' && format[1] <= '9') {
        return format[1] - '0';
    }
    return -1;
}

} // namespace

std::string NumberFormat::Format(double value, std::string_view format) {
    int decimals = decimalsOf(format);
    if (decimals < 0) {
        engine::Log::warning(fmt::format("Unknown number format \"{}\"; N0 is used.", format));
        decimals = 0;
    }
    if (!std::isfinite(value)) {
        return fmt::format("{}", value);
    }
    const std::string digits = fmt::format("{:.{}f}", std::fabs(value), decimals);
    // "N0" yields no decimal point; the minimum then turns `npos` into the text's length, and the
    // later `substr` is empty.
    const size_t integerEnd = std::min(digits.find('.'), digits.size());
    std::string text;
    // A value rounded to zero loses its sign: -0.4 in "N0" gives "0".
    if (value < 0.0 && digits.find_first_not_of("0.") != std::string::npos) {
        text += '-';
    }
    for (size_t i = 0; i < integerEnd; ++i) {
        // A comma goes in where a multiple of three digits remains: 1234567 gets them at i = 1 and
        // 4, giving "1,234,567".
        if (i > 0 && (integerEnd - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    text += digits.substr(integerEnd);
    return text;
}
