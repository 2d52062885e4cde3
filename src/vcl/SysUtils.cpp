/*
 * Converts between text and 32-bit integers. Both readers share parse, which skips spaces, chooses
 * hexadecimal or decimal by prefix and returns an empty optional on bad input; StrToInt turns that
 * into an exception, TryStrToInt into false.
 */
#include "SysUtils.h"

#include <optional>

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<int32_t> parseHex(const std::string& s, size_t i)
{
    if (i == s.size())
        return std::nullopt;
    // Leading zeros do not use up the eight digits, and "$0" still yields 0.
    while (i < s.size() && s[i] == '0')
        ++i;
    uint32_t value = 0;
    int significant = 0;
    for (; i < s.size(); ++i) {
        const int d = hexDigit(s[i]);
        if (d < 0 || ++significant > 8)
            return std::nullopt;
        value = (value << 4) | static_cast<uint32_t>(d);
    }
    // All 32 bits are kept, so "$FFFFFFFF" becomes -1.
    return static_cast<int32_t>(value);
}

std::optional<int32_t> parseDecimal(const std::string& s, size_t i)
{
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    if (i == s.size())
        return std::nullopt;
    // The negative limit is one larger so that "-2147483648" parses; testing after each digit also
    // stops magnitude overflowing on long input.
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    int64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (s[i] - '0');
        if (magnitude > limit)
            return std::nullopt;
    }
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

std::optional<int32_t> parse(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    // A sign is not skipped here, so "-$10" goes to parseDecimal and fails at the "$".
    if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X'))
        return parseHex(s, i + 1);
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X'))
        return parseHex(s, i + 2);
    return parseDecimal(s, i);
}

} // namespace

int32_t StrToInt(const std::string& text)
{
    if (const auto value = parse(text))
        return *value;
    throw EConvertError("'" + text + "' is not a valid integer value");
}

bool TryStrToInt(const std::string& text, int32_t& value)
{
    const auto parsed = parse(text);
    // On failure the caller's value stays untouched.
    if (parsed)
        value = *parsed;
    return parsed.has_value();
}

std::string IntToStr(int32_t value)
{
    return std::to_string(value);
}
