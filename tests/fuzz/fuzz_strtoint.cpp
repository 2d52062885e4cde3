// StrToInt against an independent reading of the accepted forms: the same accept or reject,
// the same value, the same error message, and IntToStr giving back plain decimal text that
// reads as the same value. Any difference stops the fuzzer with the input.
#include "reference_strtoint.h"
#include "vcl/SysUtils.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void differ(const std::string& input, const char* what)
{
    std::fprintf(stderr, "StrToInt differs from the reference (%s) on \"%s\"\n", what, input.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto expected = referenceStrToInt(text);

    int32_t tried = 0;
    if (TryStrToInt(text, tried) != expected.has_value())
        differ(text, "TryStrToInt accepts differently");
    try {
        const int32_t value = StrToInt(text);
        if (!expected)
            differ(text, "accepted, should be rejected");
        if (value != *expected || tried != *expected)
            differ(text, "another value");
        char decimal[16];
        std::snprintf(decimal, sizeof decimal, "%d", static_cast<int>(value));
        if (IntToStr(value) != decimal || StrToInt(IntToStr(value)) != value)
            differ(text, "IntToStr does not give plain decimal back");
    } catch (const EConvertError& e) {
        if (expected)
            differ(text, "rejected, should be accepted");
        if (e.Message() != "'" + text + "' is not a valid integer value")
            differ(text, "another message");
    }
    return 0;
}
