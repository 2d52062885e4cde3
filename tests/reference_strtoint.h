#pragma once

// An independent reading of the accepted forms of a counter field, written from the rules
// alone and sharing no code with StrToInt: leading blanks; then an optional sign and decimal
// digits within the signed 32-bit range, or one of the hex prefixes "0x" "0X" "$" "x" "X"
// and hex digits, at most 8 of them significant, taken as a signed 32-bit value. Anything
// else, empty text and a trailing blank included, is rejected.

#include <cstdint>
#include <optional>
#include <string>

// The digits without their leading zeros ("0" for zeros only), or nothing when there are no
// digits or a character that is not one of them.
inline std::optional<std::string> significantDigits(const std::string& digits, const char* allowed)
{
    if (digits.empty() || digits.find_first_not_of(allowed) != std::string::npos)
        return std::nullopt;
    const size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

inline std::optional<int32_t> referenceStrToInt(const std::string& text)
{
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return std::nullopt;
    const std::string rest = text.substr(start);

    for (const std::string prefix : {"0x", "0X", "$", "x", "X"}) {
        if (rest.compare(0, prefix.size(), prefix) != 0)
            continue;
        const auto significant = significantDigits(rest.substr(prefix.size()), "0123456789abcdefABCDEF");
        if (!significant || significant->size() > 8)
            return std::nullopt;
        return static_cast<int32_t>(static_cast<uint32_t>(std::stoul(*significant, nullptr, 16)));
    }

    const bool negative = rest[0] == '-';
    const std::string digits = (rest[0] == '-' || rest[0] == '+') ? rest.substr(1) : rest;
    const auto significant = significantDigits(digits, "0123456789");
    if (!significant || significant->size() > 10)
        return std::nullopt;
    const long long magnitude = std::stoll(*significant);
    if (magnitude > (negative ? 2147483648LL : 2147483647LL))
        return std::nullopt;
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}
