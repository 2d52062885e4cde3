// The game's own readers of Windows bitmaps and icons: every picture they take reads as Qt's
// readers read it, and a file they cannot read whole is refused, never read past its end.
#include "game_window.h"
#include "vcl/Pictures.h"
#include "vcl/TApplication.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>
#include <QtTest>

class TestReadPictures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Application->Initialize(); }
    // First: the tests after it read pictures through Qt, which loads its plugins.
    void theGameLoadsNoImagePlugin();
    void asQtReadsThem_data();
    void asQtReadsThem();
    void topDown();
    void refused_data();
    void refused();
    void othersReadByQt();
};

namespace {

// The pixels two readings agree on: the same alpha, and the same colour wherever it shows.
QString differences(const QImage& ours, const QImage& qts)
{
    if (ours.size() != qts.size())
        return QString("size %1x%2, Qt's %3x%4")
            .arg(ours.width())
            .arg(ours.height())
            .arg(qts.width())
            .arg(qts.height());
    const QImage a = ours.convertToFormat(QImage::Format_ARGB32);
    const QImage b = qts.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (qAlpha(p) != qAlpha(q) || (qAlpha(p) != 0 && p != q))
                return QString("(%1, %2) is %3, Qt's %4").arg(x).arg(y).arg(p, 8, 16).arg(q, 8, 16);
        }
    return {};
}

QByteArray written(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    return writer.write(image) ? bytes : QByteArray();
}

// A picture with a different colour at every pixel it can hold.
QImage pattern(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 37 % 256, y * 53 % 256, (x + y) * 11 % 256));
    return format == QImage::Format_RGB32 ? image : image.convertToFormat(format, Qt::ThresholdDither);
}

// A Windows bitmap of one pixel of 32 bits, with a header of `headerSize` bytes whose alpha
// mask (at 52, in headers of 56 bytes and more) is `alphaMask`.
QByteArray bitmap32(quint32 headerSize, quint32 alphaMask)
{
    QByteArray bytes(14 + headerSize + 4, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    qToLittleEndian<quint32>(bytes.size(), bytes.data() + 2);
    qToLittleEndian<quint32>(14 + headerSize, bytes.data() + 10);
    qToLittleEndian<quint32>(headerSize, bytes.data() + 14);
    qToLittleEndian<qint32>(1, bytes.data() + 18);
    qToLittleEndian<qint32>(1, bytes.data() + 22);
    qToLittleEndian<quint16>(1, bytes.data() + 26);
    qToLittleEndian<quint16>(32, bytes.data() + 28);
    if (headerSize >= 56)
        qToLittleEndian<quint32>(alphaMask, bytes.data() + 14 + 52);
    bytes.replace(14 + headerSize, 4, QByteArray("\x14\x14\x1e\x78", 4));
    return bytes;
}

// An icon of one 2 by 2 picture of 24 bits whose mask makes its first pixel transparent.
QByteArray icon24()
{
    QByteArray bytes(6 + 16 + 40 + 2 * 8 + 2 * 4, '\0');
    qToLittleEndian<quint16>(1, bytes.data() + 2);
    qToLittleEndian<quint16>(1, bytes.data() + 4);
    bytes[6] = 2;
    bytes[7] = 2;
    qToLittleEndian<quint16>(1, bytes.data() + 10);
    qToLittleEndian<quint16>(24, bytes.data() + 12);
    qToLittleEndian<quint32>(40 + 16 + 8, bytes.data() + 14);
    qToLittleEndian<quint32>(22, bytes.data() + 18);
    qToLittleEndian<quint32>(40, bytes.data() + 22);
    qToLittleEndian<qint32>(2, bytes.data() + 26);
    qToLittleEndian<qint32>(4, bytes.data() + 30);
    qToLittleEndian<quint16>(1, bytes.data() + 34);
    qToLittleEndian<quint16>(24, bytes.data() + 36);
    bytes.replace(62, 16, QByteArray(16, '\x40'));
    bytes[62 + 16 + 4] = char(0x80); // the top row's first pixel, rows being stored bottom up
    return bytes;
}

QByteArray resource(const char* name)
{
    QFile file(QString(":/res/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void put32(QByteArray& bytes, int at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

void put16(QByteArray& bytes, int at, quint16 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

} // namespace

// The game's window, its pictures, icon and menu bar made and shown, without one of Qt's image
// format plugins in the program.
void TestReadPictures::theGameLoadsNoImagePlugin()
{
    const auto form = shownGameWindow();
    QVERIFY(form);
    QFile maps("/proc/self/maps");
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QByteArrayList plugins;
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (line.contains("/imageformats/"))
            plugins << line;
    QVERIFY2(plugins.isEmpty(), plugins.join('\n').constData());
}

void TestReadPictures::asQtReadsThem_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("icon");
    // The game's own: 24 bits, 4 bits, and the icon of 4 bits with its mask.
    QTest::newRow("asteroid") << resource("asteroid.bmp") << false;
    QTest::newRow("planet") << resource("planet.bmp") << false;
    QTest::newRow("start glyph") << resource("start.bmp") << false;
    QTest::newRow("window icon") << resource("krellum.ico") << true;
    QTest::newRow("32 bits, the fourth byte unused") << bitmap32(40, 0) << false;
    QTest::newRow("32 bits, a larger header without alpha") << bitmap32(108, 0) << false;
    // As Qt writes them, of widths that pad each row differently.
    for (const int width : {1, 2, 3, 5, 33})
        for (const auto& [name, format] :
             {std::pair{"24 bits", QImage::Format_RGB32}, std::pair{"8 bits", QImage::Format_Indexed8},
              std::pair{"1 bit", QImage::Format_Mono}})
            QTest::addRow("%s, %d wide", name, width) << written(pattern(width, 3, format)) << false;
}

void TestReadPictures::asQtReadsThem()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, icon);
    QVERIFY(!bytes.isEmpty());
    const QImage ours = icon ? ReadWindowsIcon(bytes) : ReadWindowsBitmap(bytes);
    QVERIFY(!ours.isNull());
    const QImage qts = QImage::fromData(bytes, icon ? "ico" : "bmp");
    QVERIFY(!qts.isNull());
    const QString differ = differences(ours, qts);
    QVERIFY2(differ.isEmpty(), qPrintable(differ));
}

// Rows stored from the top down, as a negative height says.
void TestReadPictures::topDown()
{
    const QImage image = pattern(5, 4, QImage::Format_RGB32);
    QByteArray bytes = written(image);
    QCOMPARE(bytes.mid(28, 2), QByteArray("\x18\x00", 2)); // 24 bits
    const int pixels = qFromLittleEndian<quint32>(bytes.constData() + 10);
    const int stride = 16; // 5 pixels of 3 bytes, padded to 4
    QByteArray flipped = bytes.left(pixels);
    for (int row = 3; row >= 0; --row)
        flipped += bytes.mid(pixels + row * stride, stride);
    put32(flipped, 22, quint32(-4));
    const QString differ = differences(ReadWindowsBitmap(flipped), image);
    QVERIFY2(differ.isEmpty(), qPrintable(differ));
}

void TestReadPictures::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("icon");
    const QByteArray bitmap = written(pattern(5, 3, QImage::Format_RGB32));
    const QByteArray indexed = written(pattern(5, 3, QImage::Format_Indexed8));
    const QByteArray icon = resource("krellum.ico");
    const int iconAt = 22; // the one picture's header, after the directory
    const auto changed = [](QByteArray bytes, auto&& change) {
        change(bytes);
        return bytes;
    };

    QTest::newRow("nothing") << QByteArray() << false;
    QTest::newRow("a PNG") << QByteArray("\x89PNG\r\n\x1a\n", 8) << false;
    QTest::newRow("headers cut") << bitmap.left(30) << false;
    QTest::newRow("last byte missing") << bitmap.chopped(1) << false;
    QTest::newRow("run-length compressed")
        << changed(bitmap, [](QByteArray& b) { put32(b, 30, 1); }) << false;
    QTest::newRow("16 bits") << changed(bitmap, [](QByteArray& b) { put16(b, 28, 16); }) << false;
    QTest::newRow("two planes") << changed(bitmap, [](QByteArray& b) { put16(b, 26, 2); }) << false;
    QTest::newRow("no width") << changed(bitmap, [](QByteArray& b) { put32(b, 18, 0); }) << false;
    QTest::newRow("no height") << changed(bitmap, [](QByteArray& b) { put32(b, 22, 0); }) << false;
    QTest::newRow("wider than the file") << changed(bitmap, [](QByteArray& b) { put32(b, 18, 6); }) << false;
    QTest::newRow("huge") << changed(bitmap, [](QByteArray& b) {
        put32(b, 18, 1 << 20);
        put32(b, 22, 1 << 20);
    }) << false;
    QTest::newRow("most negative height")
        << changed(bitmap, [](QByteArray& b) { put32(b, 22, 0x80000000u); }) << false;
    QTest::newRow("pixels past the end")
        << changed(bitmap, [](QByteArray& b) { put32(b, 10, 0xfffffff0u); }) << false;
    QTest::newRow("pixels in the header")
        << changed(bitmap, [](QByteArray& b) { put32(b, 10, 20); }) << false;
    QTest::newRow("header longer than the file")
        << changed(bitmap, [](QByteArray& b) { put32(b, 14, 0x7ffffff0u); }) << false;
    QTest::newRow("more colours than 8 bits hold")
        << changed(indexed, [](QByteArray& b) { put32(b, 46, 257); }) << false;
    QTest::newRow("a colour beyond the table")
        << changed(indexed, [](QByteArray& b) { put32(b, 46, 1); }) << false;
    QTest::newRow("pixels inside the colour table")
        << changed(indexed, [](QByteArray& b) { put32(b, 10, 14 + 40 + 4); }) << false;
    // What Qt reads otherwise than the classic desktop wrote it: left to Qt.
    QTest::newRow("32 bits with an alpha channel") << bitmap32(108, 0xff000000u) << false;
    QTest::newRow("icon: 24 bits") << icon24() << true;
    QTest::newRow("icon: cut in its mask") << icon.chopped(1) << true;
    QTest::newRow("icon: two pictures") << changed(icon, [](QByteArray& b) { put16(b, 4, 2); }) << true;
    QTest::newRow("icon: odd height")
        << changed(icon, [&](QByteArray& b) { put32(b, iconAt + 8, 63); }) << true;
    QTest::newRow("icon: not the size listed") << changed(icon, [&](QByteArray& b) { b[6] = 16; }) << true;
    QTest::newRow("icon: a PNG inside")
        << changed(icon, [&](QByteArray& b) { b.replace(iconAt, 8, QByteArray("\x89PNG\r\n\x1a\n", 8)); })
        << true;
    QTest::newRow("icon: picture past the end")
        << changed(icon, [](QByteArray& b) { put32(b, 18, 0x7ffffff0u); }) << true;
}

void TestReadPictures::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, icon);
    QVERIFY((icon ? ReadWindowsIcon(bytes) : ReadWindowsBitmap(bytes)).isNull());
}

// A picture of any other kind is read by Qt's readers, from a file or a resource.
void TestReadPictures::othersReadByQt()
{
    QTemporaryDir dir;
    const QString png = dir.filePath("ring.png");
    QImage ring(7, 5, QImage::Format_ARGB32);
    ring.fill(qRgba(255, 255, 0, 128));
    QVERIFY(ring.save(png));
    QCOMPARE(ReadPicture(png).convertToFormat(QImage::Format_ARGB32), ring);
    QVERIFY(ReadPicture(dir.filePath("missing.bmp")).isNull());
    QCOMPARE(ReadPicture(":/res/planet.bmp").size(), QSize(75, 75));
    QVERIFY(ReadIcon(":/res/krellum.ico").availableSizes().contains(QSize(32, 32)));
}

QTEST_MAIN(TestReadPictures)
#include "tst_readpictures.moc"
