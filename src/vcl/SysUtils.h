#pragma once

#include <cstdint>
#include <exception>
#include <string>

/// Base of every error the run-time library raises; the application's error report shows Message().
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

/// Raised when text is not a number in a form StrToInt accepts.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

/// Raised when the platform cannot give a resource, such as a timer.
class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};

/// Reads a 32-bit signed integer: leading blanks, then either an optional sign and decimal
/// digits in range, or a hexadecimal number after "$", "x", "X", "0x" or "0X" (at most 8
/// significant digits, the 32 bits taken as signed). Anything else raises EConvertError.
int32_t StrToInt(const std::string& text);

/// As StrToInt, but answers false instead of raising.
bool TryStrToInt(const std::string& text, int32_t& value);

/// Plain decimal, a leading "-" for negatives.
std::string IntToStr(int32_t value);

/// 32-bit two's complement arithmetic, wrapping like the platform's integers, never undefined.
constexpr int32_t Add32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

constexpr int32_t Mul32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
