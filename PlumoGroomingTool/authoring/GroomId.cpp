/*
 * Draws 128 random bits, fixes the GUID version and variant bits, and prints the rest as
 * hexadecimal.
 */
#include "PlumoGroomingTool/authoring/GroomId.h"

#include <cstdint>
#include <mutex>
#include <random>

namespace PlumoGroomingTool {

std::string GroomId::create() {
    // Callers on different threads share one generator, whose state is not thread-safe.
    static std::mutex mutex;
    static std::mt19937_64 generator{std::random_device{}()};
    std::uint64_t halves[2];
    {
        const std::lock_guard lock(mutex);
        halves[0] = generator();
        halves[1] = generator();
    }
    // Version 4, variant 1, as random GUIDs are.
    halves[0] = (halves[0] & ~std::uint64_t{0xF000}) | 0x4000;
    // The top two bits become 10, so the fourth group starts with 8, 9, a or b.
    halves[1] = (halves[1] & ~(std::uint64_t{0xC} << 60)) | (std::uint64_t{0x8} << 60);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (int nibble = 0; nibble < 32; ++nibble) {
        if (nibble == 8 || nibble == 12 || nibble == 16 || nibble == 20) {
            text.push_back('-');
        }
        const std::uint64_t half = halves[nibble / 16];
        // Highest digit first: nibble 0 shifts by 60, nibble 15 by 0.
        text.push_back(kDigits[(half >> (60 - 4 * (nibble % 16))) & 0xF]);
    }
    return text;
}

} // namespace PlumoGroomingTool
