// The installed icon set is complete for the desktop's icon theme: the entry's icon at every
// size an app grid or a panel draws, each a square picture of that size with an alpha
// channel, transparent corners and the globe opaque in its middle, beside the scalable and
// the symbolic globe.
#include <QtTest>

class TestIcons : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void entryNamesTheIcon();
    void sizes_data();
    void sizes();
    void vectors_data();
    void vectors();

private:
    QTemporaryDir prefix_;
    QString icons_;
};

namespace {
const QString kIcon = "io.github.krellum.krellum";
}

void TestIcons::initTestCase()
{
    QVERIFY(prefix_.isValid());
    QProcess install;
    install.start(CMAKE_COMMAND, {"--install", KRELLUM_BINARY_DIR, "--prefix", prefix_.path()});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
    icons_ = prefix_.filePath("share/icons/hicolor");
}

void TestIcons::entryNamesTheIcon()
{
    QSettings entry(prefix_.filePath("share/applications/" + kIcon + ".desktop"), QSettings::IniFormat);
    QCOMPARE(entry.value("Desktop Entry/Icon").toString(), kIcon);
}

void TestIcons::sizes_data()
{
    QTest::addColumn<int>("size");
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        QTest::newRow(qPrintable(QString("%1x%1").arg(size))) << size;
}

void TestIcons::sizes()
{
    QFETCH(int, size);
    const QString path = QString("%1/%2x%2/apps/%3.png").arg(icons_).arg(size).arg(kIcon);
    QImage icon;
    QVERIFY2(icon.load(path, "PNG"), qPrintable(path));
    QCOMPARE(icon.size(), QSize(size, size));
    QVERIFY(icon.hasAlphaChannel());
    const int last = size - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last)})
        QCOMPARE(qAlpha(icon.pixel(corner)), 0);
    QCOMPARE(qAlpha(icon.pixel(size / 2, size / 2)), 255);
}

void TestIcons::vectors_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("oneColour");
    QTest::newRow("scalable") << "scalable/apps/" + kIcon + ".svg" << false;
    QTest::newRow("symbolic") << "symbolic/apps/" + kIcon + "-symbolic.svg" << true;
}

// Drawn large, the globe keeps a transparent background; a symbolic icon is drawn in one colour
// only, which the desktop replaces with the text's.
void TestIcons::vectors()
{
    QFETCH(QString, file);
    QFETCH(bool, oneColour);
    const QString svg = icons_ + "/" + file;
    QVERIFY2(QFile::exists(svg), qPrintable(svg));
    const QString png = prefix_.filePath("drawn.png");
    QProcess render;
    render.start(RSVG_CONVERT, {"--width=96", "--height=96", "--output=" + png, svg});
    QVERIFY(render.waitForFinished(30000));
    QVERIFY2(render.exitCode() == 0, render.readAllStandardError().constData());
    QImage icon(png);
    QCOMPARE(icon.size(), QSize(96, 96));
    icon = icon.convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(icon.pixel(95, 95)), 0);
    QSet<QRgb> colours;
    int opaque = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) {
            const QRgb pixel = icon.pixel(x, y);
            if (qAlpha(pixel) == 255) {
                ++opaque;
                colours.insert(pixel);
            }
        }
    QVERIFY2(opaque > 96 * 96 / 4, "the globe covers a good part of the icon");
    if (oneColour)
        QCOMPARE(colours.size(), 1);
}

QTEST_GUILESS_MAIN(TestIcons)
#include "tst_icons.moc"
