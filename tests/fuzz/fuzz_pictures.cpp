// The readers of Windows bitmaps and icons on any bytes: what they take is a whole picture of
// the size its headers give, and nothing is read outside the bytes (the sanitizers watch).
#include "vcl/Pictures.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QImage& image : {ReadWindowsBitmap(bytes), ReadWindowsIcon(bytes)})
        if (!image.isNull() && (image.width() < 1 || image.height() < 1 || image.bits() == nullptr))
            std::abort();
    return 0;
}
