#pragma once

#include <string>
#include <string_view>

/// The fixed-point number formats of the game's texts: "N0" to "N9" round to that many decimals and write
/// "," between groups of thousands and "." as the decimal mark.
class NumberFormat {
public:
    /// `value` in `format`; an unknown format is reported and "N0" used instead.
    static std::string Format(double value, std::string_view format);
};
