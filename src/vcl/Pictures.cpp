#include "Pictures.h"

#include <QFile>
#include <QPixmap>

#include <cstdint>

namespace {

// Larger pictures are left to Qt's reader, which has its own limit.
constexpr qint64 kMostPixels = 16 * 1024 * 1024;

class Bytes {
public:
    explicit Bytes(const QByteArray& bytes)
        : data_(reinterpret_cast<const uchar*>(bytes.constData())), size_(bytes.size())
    {
    }
    bool has(qint64 at, qint64 count) const
    {
        return at >= 0 && count >= 0 && at <= size_ && count <= size_ - at;
    }
    const uchar* at(qint64 offset) const { return data_ + offset; }
    quint16 u16(qint64 at) const { return quint16(data_[at] | data_[at + 1] << 8); }
    quint32 u32(qint64 at) const { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; }

private:
    const uchar* data_;
    qint64 size_;
};

// A device-independent bitmap whose info header is at `at`, its pixels at `pixelsAt` or, if
// that is negative, right after its colour table. An icon's header gives twice the picture's
// height, and a mask of a bit a pixel follows its pixels: a set bit is a transparent pixel.
QImage bitmap(const Bytes& b, qint64 at, qint64 pixelsAt, bool icon)
{
    if (!b.has(at, 40))
        return {};
    const quint32 headerSize = b.u32(at);
    const qint64 width = qint32(b.u32(at + 4));
    qint64 height = qint32(b.u32(at + 8));
    const int bits = b.u16(at + 14);
    if (headerSize < 40 || headerSize > 124 || b.u16(at + 12) != 1 ||
        b.u32(at + 16) != 0 /* not uncompressed */)
        return {};
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return {};
    // Qt reads an icon of 24 or 32 bits without its mask, and a bitmap of 32 bits whose
    // larger header gives an alpha channel with it.
    if (icon && (bits > 8 || height <= 0 || height % 2 != 0))
        return {};
    if (bits == 32 && headerSize >= 56 && (!b.has(at, 56) || b.u32(at + 52) != 0))
        return {};
    if (icon)
        height /= 2;
    const bool topDown = height < 0;
    const qint64 rows = topDown ? -height : height;
    if (width < 1 || rows < 1 || width * rows > kMostPixels)
        return {};
    const qint64 largestTable = bits <= 8 ? qint64(1) << bits : 0;
    const qint64 colours = b.u32(at + 32) != 0 ? b.u32(at + 32) : largestTable;
    if (bits <= 8 && colours > largestTable)
        return {};
    const qint64 tableAt = at + headerSize;
    const qint64 tableSize = bits <= 8 ? colours * 4 : 0;
    if (!b.has(tableAt, tableSize))
        return {};
    const qint64 stride = (width * bits + 31) / 32 * 4;
    // Pixels said to start inside the colour table are read after it by Qt.
    if (pixelsAt >= 0 && pixelsAt < tableAt + tableSize)
        return {};
    const qint64 pixels = pixelsAt >= 0 ? pixelsAt : tableAt + tableSize;
    if (!b.has(pixels, stride * rows))
        return {};
    const qint64 maskStride = (width + 31) / 32 * 4;
    const qint64 maskAt = pixels + stride * rows;
    if (icon && !b.has(maskAt, maskStride * rows))
        return {};

    QImage image(int(width), int(rows), icon ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    for (qint64 y = 0; y < rows; ++y) {
        // Rows are stored from the bottom up unless the height is negative.
        const qint64 row = topDown ? y : rows - 1 - y;
        const uchar* in = b.at(pixels + row * stride);
        const uchar* mask = icon ? b.at(maskAt + row * maskStride) : nullptr;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (qint64 x = 0; x < width; ++x) {
            QRgb colour;
            if (bits >= 24) {
                const uchar* p = in + x * (bits / 8);
                colour = qRgb(p[2], p[1], p[0]);
            } else {
                const qint64 bit = x * bits;
                const int index = (in[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
                if (index >= colours)
                    return {};
                const uchar* p = b.at(tableAt + index * 4);
                colour = qRgb(p[2], p[1], p[0]);
            }
            if (icon && (mask[x / 8] >> (7 - x % 8) & 1))
                colour = qRgba(0, 0, 0, 0);
            out[x] = colour;
        }
    }
    return image;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QImage ReadWindowsBitmap(const QByteArray& bytes)
{
    const Bytes b(bytes);
    if (!b.has(0, 14) || b.at(0)[0] != 'B' || b.at(0)[1] != 'M')
        return {};
    const qint64 pixels = b.u32(10);
    // The pixels may not overlap the headers.
    if (!b.has(14, 4) || pixels < 14 + qint64(b.u32(14)))
        return {};
    return bitmap(b, 14, pixels, false);
}

QImage ReadWindowsIcon(const QByteArray& bytes)
{
    const Bytes b(bytes);
    // One picture: an icon of several sizes is left to Qt, which keeps each.
    if (!b.has(0, 6 + 16) || b.u16(0) != 0 || b.u16(2) != 1 || b.u16(4) != 1)
        return {};
    const int width = b.at(6)[0] ? b.at(6)[0] : 256;
    const int height = b.at(7)[0] ? b.at(7)[0] : 256;
    QImage image = bitmap(b, b.u32(6 + 12), -1, true);
    return image.width() == width && image.height() == height ? image : QImage();
}

QImage ReadPicture(const QString& path)
{
    const QByteArray bytes = contents(path);
    const QImage read = ReadWindowsBitmap(bytes);
    return read.isNull() ? QImage(path) : read;
}

QIcon ReadIcon(const QString& path)
{
    const QImage read = ReadWindowsIcon(contents(path));
    return read.isNull() ? QIcon(path) : QIcon(QPixmap::fromImage(read));
}
