// The window as the player sees and handles it: its properties and menu, the look in the
// three situations, the keyboard and focus, clicks on the objects, accessible names, and
// sharp enlargement on a high-density screen.
#include "Unit1.h"
#include "collected_errors.h"
#include "game_window.h"
#include "vcl/AccessibleGraphic.h"
#include "vcl/ClientArea.h"
#include "vcl/TApplication.h"

#include <QAccessible>
#include <QAction>
#include <QBackingStore>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtMath>
#include <QtTest>

#include <climits>
#include <memory>

namespace {

const QColor kWindowColour(52, 126, 188);

QColor at(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

// The lightness of the darkest pixel within the rectangle.
int darkest(const QImage& image, const QRect& area)
{
    int lightness = 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            lightness = qMin(lightness, image.pixelColor(x, y).lightness());
    return lightness;
}

// The smallest rectangle holding every pixel not in the window's colour; null if none is.
QRect ink(const QImage& image)
{
    QRect found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != kWindowColour)
                found |= QRect(x, y, 1, 1);
    return found;
}

// The window pixel that device pixel d of a picture at the scale shows. Qt puts a widget's
// edges, and with them each window pixel's, at their scaled positions rounded to device pixels:
// d shows the last window pixel that begins at or before it.
int windowPixel(int d, qreal scale)
{
    int r = qFloor(d / scale) + 1;
    while (qRound(r * scale) > d)
        --r;
    return r;
}

// The device pixels of a picture at the scale that a rectangle of window pixels covers.
QRect onDevice(const QRect& r, qreal scale)
{
    return QRect(QPoint(qRound(r.left() * scale), qRound(r.top() * scale)),
                 QPoint(qRound((r.right() + 1) * scale) - 1, qRound((r.bottom() + 1) * scale) - 1));
}

// Where, within area (window pixels), the picture at the scale differs from the picture at one
// device pixel a pixel enlarged by whole pixels: how many device pixels, and the first few.
// The widget's own drawing of the rectangle, without its children, in device pixels.
QImage drawnWithoutChildren(QWidget* widget, const QRect& r)
{
    const qreal ratio = widget->devicePixelRatioF();
    QImage image((QSizeF(r.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(r), QWidget::DrawWindowBackground);
    return image;
}

QString enlargementDifferences(const QImage& shot, const QImage& one, const QRegion& area, qreal scale)
{
    int count = 0;
    QString first;
    for (const QRect& r : area) {
        const QRect covered = onDevice(r, scale) & shot.rect();
        for (int y = covered.top(); y <= covered.bottom(); ++y)
            for (int x = covered.left(); x <= covered.right(); ++x) {
                const QPoint from(windowPixel(x, scale), windowPixel(y, scale));
                if (!one.rect().contains(from) || shot.pixel(x, y) == one.pixel(from))
                    continue;
                if (count++ < 3)
                    first += QString(" (%1,%2) is %3 for (%4,%5) %6")
                                 .arg(x)
                                 .arg(y)
                                 .arg(shot.pixelColor(x, y).name(), QString::number(from.x()))
                                 .arg(from.y())
                                 .arg(one.pixelColor(from).name());
            }
    }
    return count ? QString("%1 device pixels differ:%2").arg(count).arg(first) : QString();
}

} // namespace

class TestWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Application->Initialize(); }
    void init();
    void cleanup();

    void windowProperties();
    void menu();
    void keysAfterTheMenu_data();
    void keysAfterTheMenu();
    void readyLook();
    void playingLook();
    void overLook();
    void longScoreLinePaintsOverTheAsteroidLane();
    void labels_data();
    void labels();
    void labelMeasuredWhenAsked();
    void fallingPicturesLeaveNoTrace_data();
    void fallingPicturesLeaveNoTrace();
    void aTickMovesTheObjectOnce_data();
    void aTickMovesTheObjectOnce();
    void boxes_data();
    void boxes();
    void boxPanelsCopiedAsDrawn_data();
    void boxPanelsCopiedAsDrawn();
    void tabOrder();
    void focusAfterStart();
    void keysOnTheFocusedStart_data();
    void keysOnTheFocusedStart();
    void hiddenFieldShowsNoFocusMark();
    void f2FromAHiddenField();
    void ctrlXFromAHiddenFieldEndsTheProgram();
    void letterTypedIntoSpeedFailsAtNextTick();
    void digitsTypedIntoSpeedMoveTheHiddenPlanet();
    void click_data();
    void click();
    void otherButtons_data();
    void otherButtons();
    void clickOnHiddenObjectDoesNothing();
    void clickGoesToTheTopmostShownPicture_data();
    void clickGoesToTheTopmostShownPicture();
    void changesRedrawn_data();
    void changesRedrawn();
    void secondPressOfADoubleClickIsNoHit();
    void accessibleNames();
    void farEndOfTheRangeStaysDrawable();
    void grownByTheDesktop_data();
    void grownByTheDesktop();
    void highDensity();
    void enlarged_data();
    void enlarged();

private:
    QImage client() const { return form_->ClientHandle()->grab().toImage(); }
    TControl* control(const QString& name) const
    {
        for (TComponent* c : form_->Components())
            if (QString::fromStdString(c->Name()) == name)
                return dynamic_cast<TControl*>(c);
        return nullptr;
    }
    // Where the window's painted pixels differ from the window drawn afresh, in device pixels:
    // what the screen shows is what was painted bit by bit since the window was shown.
    QString staleness() const
    {
        QPaintDevice* device = form_->Handle()->backingStore()->paintDevice();
        if (device->devType() != QInternal::Image)
            return "the window is not painted into an image";
        const QImage painted = static_cast<QImage*>(device)->convertToFormat(QImage::Format_RGB32);
        const QImage afresh = form_->Handle()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (painted.size() != afresh.size())
            return QString("painted %1x%2, drawn %3x%4")
                .arg(painted.width())
                .arg(painted.height())
                .arg(afresh.width())
                .arg(afresh.height());
        QRect stale;
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x)
                if (painted.pixel(x, y) != afresh.pixel(x, y))
                    stale |= QRect(x, y, 1, 1);
        return stale.isNull() ? QString()
                              : QString("stale device pixels within %1,%2 %3x%4")
                                    .arg(stale.x())
                                    .arg(stale.y())
                                    .arg(stale.width())
                                    .arg(stale.height());
    }
    QWindow* window() const { return form_->Handle()->windowHandle(); }
    // A client-area point in the window's own coordinates.
    QPoint inWindow(int x, int y) const
    {
        return form_->ClientHandle()->mapTo(form_->Handle(), QPoint(x, y));
    }
    void compareWithReference(const QImage& image, const QString& name);
    void play(int top1, int top2);
    void playAWhile();

    std::unique_ptr<TForm1> form_;
    CollectedErrors errors_;
};

void TestWindow::init()
{
    errors_.clear();
    form_ = shownGameWindow();
    QVERIFY(form_);
}

void TestWindow::cleanup()
{
    form_.reset();
}

void TestWindow::play(int top1, int top2)
{
    form_->start->Click();
    form_->Image1->SetTop(top1);
    form_->Image2->SetTop(top2);
}

void TestWindow::compareWithReference(const QImage& image, const QString& name)
{
    const QString path = QStringLiteral(KRELLUM_SOURCE_DIR "/tests/reference/") + name + ".png";
    if (qEnvironmentVariableIsSet("KRELLUM_WRITE_REFERENCES"))
        QVERIFY(image.save(path));
    const QImage reference(path);
    QVERIFY2(!reference.isNull(), qPrintable("no reference image " + path));
    QCOMPARE(image.size(), reference.size());
    // The captions' glyphs are FreeType's own: its releases hint this serif's glyphs a pixel
    // wider or taller than one another (FreeType 2.13 against 2.12, on the same font file),
    // so within a caption's box its ink must stand where the reference's does, to a device
    // pixel, and labels() checks the glyphs drawn against the platform's own. Elsewhere font
    // rendering may differ by a shade at a glyph's edge; anything more is a change, and a few
    // dozen such pixels are already a word drawn otherwise (the memo's kerning lost is 227).
    const qreal ratio = image.devicePixelRatio();
    QList<QRect> captions;
    for (TLabel* label : {form_->Label1, form_->Label2, form_->Label3, form_->Label4}) {
        const QRect box = boundsOf(label);
        captions << QRect(
            QPoint(qFloor(box.left() * ratio), qFloor(box.top() * ratio)),
            QPoint(qCeil((box.right() + 1) * ratio) - 1, qCeil((box.bottom() + 1) * ratio) - 1));
    }
    for (const QRect& caption : captions) {
        const QRect here = ink(image.copy(caption)), there = ink(reference.copy(caption));
        const int slack = qCeil(ratio);
        QVERIFY2(
            qAbs(here.left() - there.left()) <= slack && qAbs(here.right() - there.right()) <= slack &&
                qAbs(here.top() - there.top()) <= slack && qAbs(here.bottom() - there.bottom()) <= slack,
            qPrintable(
                QString("the caption's ink at (%1,%2 %3x%4) in the box at (%5,%6) stands at (%7,%8 %9x%10) "
                        "in %11")
                    .arg(here.x())
                    .arg(here.y())
                    .arg(here.width())
                    .arg(here.height())
                    .arg(caption.x())
                    .arg(caption.y())
                    .arg(there.x())
                    .arg(there.y())
                    .arg(there.width())
                    .arg(there.height())
                    .arg(path)));
    }
    const auto inACaption = [&captions](int x, int y) {
        return std::any_of(captions.begin(), captions.end(),
                           [=](const QRect& r) { return r.contains(x, y); });
    };
    int differing = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor a = image.pixelColor(x, y), b = reference.pixelColor(x, y);
            if (qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) > 60 &&
                !inACaption(x, y))
                ++differing;
        }
    QVERIFY2(differing <= image.width() * image.height() / 5000,
             qPrintable(QString("%1 pixels differ from %2").arg(differing).arg(path)));
}

void TestWindow::windowProperties()
{
    QMainWindow* w = form_->Handle();
    QCOMPARE(w->windowTitle(), QString("Krellum"));
    QCOMPARE(form_->ClientHandle()->size(), QSize(285, 425));
    QCOMPARE(form_->ClientHandle()->mapTo(w, QPoint(0, 0)), QPoint(0, w->menuBar()->height()));
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(w->frameGeometry().topLeft(), QPoint(193, 109));
    QVERIFY(w->windowIcon().availableSizes().contains(QSize(32, 32)));
    QCOMPARE(form_->ClientHandle()->palette().color(QPalette::Window), kWindowColour);
    QCOMPARE(form_->Memo1->Lines(), (std::vector<std::string>{"Press The ", "Space ", "Objects", "To Aviod ",
                                                              "Them ", "Hit Earth.", "", "Max 5 Hits.!!"}));
    // The pointer over a falling object shows a hand, over the field beside it an arrow.
    play(0, 0);
    const auto cursorAt = [this](int x, int y) {
        QTest::mouseMove(window(), inWindow(x, y));
        return form_->ClientHandle()->cursor().shape();
    };
    QCOMPARE(cursorAt(130, 30), Qt::PointingHandCursor);
    QCOMPARE(cursorAt(130, 200), Qt::ArrowCursor);
    QCOMPARE(cursorAt(230, 70), Qt::PointingHandCursor);
    QCOMPARE(cursorAt(230, 80), Qt::ArrowCursor);
    // A picture hidden or shown under a pointer that stands still changes the cursor at once.
    QCOMPARE(cursorAt(130, 30), Qt::PointingHandCursor);
    form_->Image1->SetVisible(false);
    QCOMPARE(form_->ClientHandle()->cursor().shape(), Qt::ArrowCursor);
    form_->Image1->SetVisible(true);
    QCOMPARE(form_->ClientHandle()->cursor().shape(), Qt::PointingHandCursor);
    // Over a box standing over a picture, the box's own cursor.
    form_->Image1->SetBounds(30, 60, 75, 75);
    QCOMPARE(cursorAt(62, 85), Qt::ArrowCursor);
}

void TestWindow::menu()
{
    const QList<QAction*> bar = form_->Handle()->menuBar()->actions();
    QCOMPARE(bar.size(), 1);
    QCOMPARE(bar[0]->text(), QString("&File"));
    const QList<QAction*> items = bar[0]->menu()->actions();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0]->text(), QString("&New"));
    QCOMPARE(items[0]->shortcut(), QKeySequence(Qt::Key_F2));
    QCOMPARE(items[1]->text(), QString("E&xit"));
    QCOMPARE(items[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));

    // Alt+F opens the menu.
    QTest::keyClick(form_->Handle(), Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(bar[0]->menu()->isVisible());
    QTest::keyClick(bar[0]->menu(), Qt::Key_Escape);
}

void TestWindow::keysAfterTheMenu_data()
{
    // clang-format off
    QTest::addColumn<QString>("keys");      // Alt+F, Alt (pressed and let go), Esc, N; click: on the play field;
                                            // away: another window active, then this one again
    QTest::addColumn<bool>("playing");      // Start pressed first: nothing has the focus
    QTest::addColumn<bool>("fOpensFile");   // a plain f afterwards opens the File menu

    QTest::newRow("Alt+F Esc Esc") << "Alt+F Esc Esc" << true << false;
    QTest::newRow("Alt Esc") << "Alt Esc" << true << false;
    QTest::newRow("Alt Alt") << "Alt Alt" << true << false;
    QTest::newRow("Alt+F N") << "Alt+F N" << true << false;
    QTest::newRow("Alt+F, a click beside the menu") << "Alt+F click" << true << false;
    QTest::newRow("Alt+F Esc Esc from Start") << "Alt+F Esc Esc" << false << false;
    QTest::newRow("Alt, a click on the play field") << "Alt click" << true << false;
    QTest::newRow("Alt from Start, a click on the play field") << "Alt click" << false << false;
    QTest::newRow("away and back") << "away" << true << false;
    QTest::newRow("Alt, away and back") << "Alt away" << true << false;
    QTest::newRow("Alt+F, away and back") << "Alt+F away" << true << false;
    QTest::newRow("Alt+F Esc, away and back") << "Alt+F Esc away" << true << false;
    QTest::newRow("Alt from Start, away and back") << "Alt away" << false << false;
    QTest::newRow("Alt: the menu bar has the keys") << "Alt" << true << true;
    QTest::newRow("Alt+F Esc: the menu bar has the keys") << "Alt+F Esc" << true << true;
    // clang-format on
}

void TestWindow::keysAfterTheMenu()
{
    // Once the menu is left, keys go where they went before: to the focused Start, or, with
    // nothing focused, nowhere (a letter does nothing).
    QFETCH(QString, keys);
    QFETCH(bool, playing);
    QFETCH(bool, fOpensFile);
    if (playing)
        form_->start->Click();
    QWidget* const focused = QApplication::focusWidget();
    QCOMPARE(focused, playing ? nullptr : form_->start->Handle());
    QMenuBar* bar = form_->Handle()->menuBar();
    QMenu* file = bar->actions()[0]->menu();
    for (const QString& key : keys.split(' ')) {
        if (key == "Alt+F") {
            QTest::keyClick(window(), Qt::Key_F, Qt::AltModifier);
            QTRY_VERIFY(file->isVisible());
        } else if (key == "Alt") {
            QTest::keyPress(window(), Qt::Key_Alt, Qt::AltModifier);
            QTest::keyRelease(window(), Qt::Key_Alt);
        } else if (key == "Esc") {
            QTest::keyClick(window(), Qt::Key_Escape);
        } else if (key == "N") {
            QTest::keyClick(window(), Qt::Key_N);
        } else if (key == "click") {
            QTest::mouseClick(window(), Qt::LeftButton, {}, inWindow(200, 300));
        } else if (key == "away") {
            QWidget other;
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            other.close();
            form_->Handle()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(form_->Handle()));
        }
    }
    QTRY_VERIFY(!file->isVisible());
    if (keys.endsWith("N"))
        QVERIFY(form_->start->Enabled());
    if (!fOpensFile)
        QTRY_COMPARE(form_->Handle()->focusWidget(), focused);
    QTest::keyClick(window(), Qt::Key_F);
    QCOMPARE(file->isVisible(), fOpensFile);
    QTest::keyClick(window(), Qt::Key_X);
    QCOMPARE(form_->Handle()->isVisible(), !fOpensFile);
}

void TestWindow::readyLook()
{
    const QImage img = client();
    QCOMPARE(img.size(), QSize(285, 425));
    QCOMPARE(at(img, 180, 200), kWindowColour);
    const QColor light = form_->ClientHandle()->palette().color(QPalette::Light);
    const QColor dark = form_->ClientHandle()->palette().color(QPalette::Dark);
    // The ground line shows from x 90 to the right edge only, its left end in shadow.
    QCOMPARE(at(img, 90, 400), dark);
    for (int x = 91; x < 285; ++x)
        QCOMPARE(at(img, x, 400), light);
    for (int x = 0; x < 90; ++x)
        QCOMPARE(at(img, x, 400), kWindowColour);
    for (int y = 401; y < 425; ++y)
        QCOMPARE(at(img, 200, y), kWindowColour);
    // The side panel's edge, its bottom end in shadow.
    for (int y = 0; y < 399; ++y)
        QCOMPARE(at(img, 90, y), light);
    QCOMPARE(at(img, 90, 399), dark);
    // Nothing in the lanes before Start.
    for (int y = 0; y < 400; ++y)
        for (int x = 91; x < 285; ++x)
            QCOMPARE(at(img, x, y), kWindowColour);
    compareWithReference(img, "ready");
}

void TestWindow::playAWhile()
{
    // Some way into a game: 23 seconds, two hits on the asteroid, the planet landed once.
    play(100, 322);
    for (int second = 0; second < 23; ++second)
        form_->Timer1->Timer();
    for (int hit = 0; hit < 2; ++hit) {
        form_->Image1->SetTop(100);
        QTest::mouseClick(window(), Qt::LeftButton, {}, inWindow(130, 130));
    }
    form_->Timer4->Timer();
    form_->Image1->SetTop(40);
    form_->Image2->SetTop(150);
}

void TestWindow::playingLook()
{
    playAWhile();
    QCOMPARE(form_->tid->Text(), std::string("23"));
    QCOMPARE(form_->point->Text(), std::string("2"));
    QCOMPARE(form_->fejl->Text(), std::string("1"));
    QImage img = client();
    // Opaque pictures whose corners are the window colour, so their squares do not show.
    for (const QPoint& corner : {QPoint(95, 40), QPoint(169, 40), QPoint(95, 114), QPoint(169, 114),
                                 QPoint(195, 150), QPoint(269, 150), QPoint(195, 224), QPoint(269, 224)})
        QCOMPARE(at(img, corner.x(), corner.y()), kWindowColour);
    QVERIFY(at(img, 132, 77) != kWindowColour);
    QVERIFY(at(img, 232, 187) != kWindowColour);
    QCOMPARE(at(img, 132, 30), kWindowColour);
    compareWithReference(img, "playing");

    // The README's picture of a game in play: the whole window with its menu bar.
    if (qEnvironmentVariableIsSet("KRELLUM_WRITE_REFERENCES"))
        QVERIFY(form_->Handle()->grab().save(KRELLUM_SOURCE_DIR "/docs/playing.png"));
}

void TestWindow::overLook()
{
    play(120, 260);
    form_->point->SetText("3");
    form_->tid->SetText("40");
    form_->fejl->SetText("5");
    form_->Timer3->Timer();
    QCOMPARE(form_->Label1->Caption(), std::string("Score: 46"));
    compareWithReference(client(), "over");
}

void TestWindow::longScoreLinePaintsOverTheAsteroidLane()
{
    play(30, 0);
    form_->Label1->SetCaption("Score: 2147483647");
    QVERIFY(boundsOf(form_->Label1).right() > 100);
    const QImage img = client();
    // Behind the label the window colour or its text, not the rock under it; the panel's
    // edge, made later, still paints over the label.
    const QColor rock = at(img, 132, 75);
    QVERIFY(rock != kWindowColour);
    int rockPixels = 0;
    for (int x = 95; x <= boundsOf(form_->Label1).right() && x < 170; ++x)
        for (int y = 48; y < 70; ++y) {
            const QColor c = at(img, x, y);
            if (c != kWindowColour && qAbs(c.red() - c.blue()) < 40 && c.red() > 60)
                ++rockPixels;
        }
    QCOMPARE(rockPixels, 0);
    QCOMPARE(at(img, 90, 60), form_->ClientHandle()->palette().color(QPalette::Light));
}

// A label asked its size before it is given a caption, a font or bounds measures its empty
// caption in its form's font then; bounds given before any caption are kept until it changes.
void TestWindow::labelMeasuredWhenAsked()
{
    const auto asked = std::make_unique<TLabel>(form_.get());
    const auto emptied = std::make_unique<TLabel>(form_.get());
    emptied->SetCaption("Score");
    QVERIFY(emptied->Width() > 0);
    emptied->SetCaption("");
    QCOMPARE(asked->Width(), 0);
    QVERIFY(asked->Height() > 0);
    QCOMPARE(asked->Height(), emptied->Height());
    const auto placed = std::make_unique<TLabel>(form_.get());
    placed->SetBounds(3, 4, 50, 30);
    QCOMPARE(boundsOf(placed.get()), QRect(3, 4, 50, 30));
    placed->SetCaption("Hits:");
    QCOMPARE(placed->Height(), asked->Height());
    QVERIFY(placed->Width() > 0 && placed->Width() != 50);
}

void TestWindow::labels_data()
{
    // clang-format off
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("size");    // as the layout stores it
    QTest::addColumn<QString>("field"); // the box to its right, if any

    QTest::newRow("Label1") << "Label1" << "Score: 0" << QSize(67, 22) << "";
    QTest::newRow("Label2") << "Label2" << "Time:"    << QSize(39, 19) << "tid";
    QTest::newRow("Label3") << "Label3" << "Hits:"    << QSize(33, 19) << "point";
    QTest::newRow("Label4") << "Label4" << "Faults:"  << QSize(46, 19) << "fejl";
    // clang-format on
}

void TestWindow::labels()
{
    // A label sizes itself to its caption, and in the layout's fonts that is the size the
    // layout stores; its whole text shows, none of it under the box beside it. On a
    // high-density screen it keeps that size, and its caption is drawn as the font draws it at
    // the scale, each glyph fitted to whole pixels where it stands; where that is wider than
    // the label, the glyphs stand closer, no more than it takes to fit.
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QSize, size);
    QFETCH(QString, field);
    auto* label = dynamic_cast<TLabel*>(control(name));
    QVERIFY(label);
    QCOMPARE(QString::fromStdString(label->Caption()), caption);
    QCOMPARE(boundsOf(label).size(), size);

    // The label as the form draws it, without the box that stands over its last column.
    QWidget* client = form_->ClientHandle();
    const QImage picture = drawnWithoutChildren(client, boundsOf(label));
    const QRect drawn = ink(picture);
    QVERIFY(!drawn.isNull());

    // The caption in the label's font at the scale, drawn with room to spare.
    const qreal ratio = client->devicePixelRatio();
    QFont large = label->DrawnFont();
    large.setPointSizeF(large.pixelSize() * ratio * 72 / client->logicalDpiY());
    QImage free(picture.size() + QSize(80, 40), QImage::Format_RGB32);
    free.fill(kWindowColour);
    QPainter onFree(&free);
    onFree.setFont(large);
    onFree.setPen(client->palette().color(QPalette::WindowText));
    const int penAt = 20;
    onFree.drawText(QPoint(penAt, 10 + onFree.fontMetrics().ascent()), caption);
    onFree.end();
    const QRect freeInk = ink(free);
    const qreal advance = QFontMetricsF(large, client).horizontalAdvance(caption);
    // Where the platform's glyphs stand out of the caption's advance (FreeType 2.13 draws this
    // serif's hinted T a column left of its pen, and its colon and digits a column wider, than
    // 2.12 does on the same advances), the label shows the part within it, and its last column
    // may stand on the label's last pixel; otherwise nothing of the text reaches the label's
    // last device pixel, where the label would cut it.
    const int outLeft = qMax(0, penAt - freeInk.left());
    const bool toTheEnd = freeInk.right() + 1 - penAt >= qCeil(advance);
    if (!toTheEnd)
        QVERIFY2(drawn.right() < picture.width() - 1,
                 qPrintable(QString("the text reaches x %1 of %2").arg(drawn.right()).arg(picture.width())));
    QCOMPARE(drawn.height(), freeInk.height());
    const qreal overrun = advance - qFloor(size.width() * ratio);
    if (overrun <= 0) {
        QImage shown = picture.copy(drawn);
        shown.setDevicePixelRatio(1);
        QRect whole = freeInk.adjusted(outLeft, 0, 0, 0);
        if (toTheEnd && drawn.width() == whole.width() - 1)
            whole.setRight(whole.right() - 1);
        QCOMPARE(shown, free.copy(whole).convertToFormat(shown.format()));
    } else {
        QVERIFY2(drawn.width() < freeInk.width() && drawn.width() >= freeInk.width() - qCeil(overrun) - 1,
                 qPrintable(QString("%1 device pixels wide, %2 with room to spare, %3 too wide for the label")
                                .arg(drawn.width())
                                .arg(freeInk.width())
                                .arg(overrun)));
    }

    if (field.isEmpty())
        return;
    // The picture is in device pixels: on a high-density screen a window pixel is several.
    const int textEnd = label->Left() + windowPixel(drawn.right(), ratio);
    const QRect box = boundsOf(control(field));
    QVERIFY2(textEnd < box.left(),
             qPrintable(QString("text ends at x %1, the box begins at %2").arg(textEnd).arg(box.left())));
}

void TestWindow::fallingPicturesLeaveNoTrace_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QString>("scoreLine");
    QTest::addColumn<int>("planetLeft"); // moved into the asteroid's lane, or 0
    // The game's pictures fill their boxes and hide what lies beneath them; a picture with
    // transparency, or one smaller than its box, shows the field beside or through it.
    QTest::newRow("the game's pictures") << QString() << QSize() << QString() << 0;
    QTest::newRow("under the long score line") << QString() << QSize() << QString("Score: 2147483647") << 0;
    QTest::newRow("box larger than the picture") << QString() << QSize(90, 100) << QString() << 0;
    QTest::newRow("picture with transparency") << QString("ring.png") << QSize() << QString() << 0;
    QTest::newRow("passing each other in one lane") << QString() << QSize() << QString() << 130;
}

void TestWindow::fallingPicturesLeaveNoTrace()
{
    QFETCH(QString, picture);
    QFETCH(QSize, box);
    QFETCH(QString, scoreLine);
    QFETCH(int, planetLeft);
    // A ring, clear inside and outside.
    QTemporaryDir dir;
    const QString file = dir.filePath(picture);
    if (!picture.isEmpty()) {
        QImage ring(60, 60, QImage::Format_ARGB32);
        ring.fill(Qt::transparent);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                if (const int r2 = (x - 30) * (x - 30) + (y - 30) * (y - 30); r2 > 15 * 15 && r2 < 25 * 25)
                    ring.setPixelColor(x, y, Qt::yellow);
        QVERIFY(ring.save(file));
    }
    play(-25, -10);
    QCoreApplication::processEvents();
    // A new picture or box is painted over the old one, which must not show through.
    for (TImage* object : {form_->Image1, form_->Image2}) {
        if (!picture.isEmpty())
            object->SetPicture(file.toStdString());
        if (box.isValid()) {
            object->SetAutoSize(false);
            object->SetBounds(object->Left(), object->Top(), box.width(), box.height());
        }
    }
    if (!scoreLine.isEmpty())
        form_->Label1->SetCaption(scoreLine.toStdString());
    if (planetLeft)
        form_->Image2->SetLeft(planetLeft);
    QCoreApplication::processEvents();
    // Down the field, onto the ground and back to the top, painted after each tick.
    const std::string faults = form_->fejl->Text();
    for (int tick = 0; tick < 90; ++tick) {
        form_->Timer2->Timer();
        if (tick % 3 == 0)
            form_->Timer4->Timer();
        QCoreApplication::processEvents();
        if (tick % 15 == 0 || tick > 80)
            if (const QString stale = staleness(); !stale.isEmpty())
                QFAIL(qPrintable(QString("after tick %1: %2").arg(tick).arg(stale)));
    }
    QVERIFY(form_->fejl->Text() != faults);
}

void TestWindow::aTickMovesTheObjectOnce_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<QString>("faults");
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("fails");
    QTest::newRow("a step down") << 100 << "0" << 108 << false;
    QTest::newRow("onto the ground and back to the top") << 320 << "0" << -25 << false;
    // The faults field is read after the move: the tick fails, the move stands.
    QTest::newRow("a step, then a failure") << 100 << "x" << 108 << true;
}

void TestWindow::aTickMovesTheObjectOnce()
{
    // However often a tick sets the object's Top, it is drawn once more, where Top ends: the
    // tick paints nothing outside the squares it stood in before and after.
    QFETCH(int, top);
    QFETCH(QString, faults);
    QFETCH(int, after);
    QFETCH(bool, fails);
    play(top, 100);
    form_->fejl->SetText(faults.toStdString());
    QCoreApplication::processEvents();
    const QRect before = form_->Client()->DrawnRect(form_->Image1);
    QCOMPARE(before.y(), top);
    struct PaintLog : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } log;
    form_->ClientHandle()->installEventFilter(&log);
    form_->Timer2->Timer();
    QCoreApplication::processEvents();
    form_->ClientHandle()->removeEventFilter(&log);
    QCOMPARE(form_->Image1->Top(), after);
    const QRect now = form_->Client()->DrawnRect(form_->Image1);
    QCOMPARE(now.y(), after);
    QVERIFY(!log.painted.isEmpty());
    // A fault's new count repaints the field behind its box, which draws no background.
    const QRegion outside = log.painted - before - now - boundsOf(form_->fejl);
    QVERIFY2(outside.isEmpty(), qPrintable(QString("painted at %1,%2 %3x%4")
                                               .arg(outside.boundingRect().x())
                                               .arg(outside.boundingRect().y())
                                               .arg(outside.boundingRect().width())
                                               .arg(outside.boundingRect().height())));
    QCOMPARE(errors_.isEmpty(), !fails);
}

void TestWindow::boxes_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"tid", "point", "fejl", "Memo1"})
        QTest::newRow(name) << name;
}

void TestWindow::boxes()
{
    // Edit boxes and the memo are white boxes in a sunken border of the system's 3-D colours,
    // whatever the form's colour; disabled, only their text is greyed.
    QFETCH(QString, name);
    TControl* box = control(name);
    QVERIFY(box && !box->Enabled());
    const QRect r = boundsOf(box);
    const QPalette system = QApplication::palette();
    QImage img = client();
    QCOMPARE(at(img, r.left(), r.top() + 5), system.color(QPalette::Dark));
    QCOMPARE(at(img, r.left() + 5, r.top() + 1), system.color(QPalette::Shadow));
    QCOMPARE(at(img, r.right(), r.top() + 5), system.color(QPalette::Light));
    QCOMPARE(at(img, r.right() - 1, r.top() + 5), system.color(QPalette::Button));
    QCOMPARE(at(img, r.left() + 5, r.bottom() - 1), system.color(QPalette::Button));
    QCOMPARE(at(img, r.right() - 3, r.top() + 3), QColor(Qt::white));
    const QRect inside = r.adjusted(2, 2, -2, -2);
    const int greyText = system.color(QPalette::Disabled, QPalette::Text).lightness();
    QVERIFY2(darkest(img, inside) >= greyText - 4 && darkest(img, inside) < 200,
             qPrintable(QString("darkest pixel of the text: %1").arg(darkest(img, inside))));
    // Enabled, the same box with black text.
    box->SetEnabled(true);
    img = client();
    QCOMPARE(at(img, r.right() - 3, r.top() + 3), QColor(Qt::white));
    QCOMPARE(at(img, r.right() - 1, r.top() + 5), system.color(QPalette::Button));
    QVERIFY(darkest(img, inside) < 60);
}

void TestWindow::boxPanelsCopiedAsDrawn_data()
{
    QTest::addColumn<QString>("situation");
    for (const char* situation : {"ready", "counting", "typing into a speed box", "resized"})
        QTest::newRow(situation) << situation;
}

void TestWindow::boxPanelsCopiedAsDrawn()
{
    // The application's style copies a box's sunken panel once drawn; the boxes look exactly
    // as Qt's classic style draws them, whatever their state.
    QFETCH(QString, situation);
    if (situation != "ready") {
        play(30, 60);
        form_->tid->SetText("12");
        form_->fejl->SetText("3");
    }
    if (situation == "typing into a speed box") {
        form_->speed1->SetBounds(100, 200, 49, 21);
        form_->speed1->Handle()->setFocus();
        QTest::keyClicks(form_->speed1->Handle(), "42");
    }
    if (situation == "resized")
        form_->point->SetBounds(47, 100, 44, 30);
    QCoreApplication::processEvents();
    const QImage copied = client();
    const std::unique_ptr<QStyle> classic(QStyleFactory::create("Windows"));
    const QList<QLineEdit*> boxes = form_->ClientHandle()->findChildren<QLineEdit*>();
    for (QLineEdit* box : boxes)
        box->setStyle(classic.get());
    const QImage drawn = client();
    for (QLineEdit* box : boxes)
        box->setStyle(nullptr);
    QCOMPARE(copied, drawn);
}

void TestWindow::tabOrder()
{
    QCOMPARE(QApplication::focusWidget(), form_->start->Handle());
    const QList<TWinControl*> cycle{form_->speed1, form_->speed2, form_->speed3, form_->fartplus,
                                    form_->start};
    for (TWinControl* next : cycle) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next->Handle());
    }
}

void TestWindow::focusAfterStart()
{
    QTest::keyClick(form_->start->Handle(), Qt::Key_Space);
    QVERIFY(!form_->start->Enabled());
    QVERIFY(form_->Image1->Visible());
    QCOMPARE(QApplication::focusWidget(), nullptr);
    QCOMPARE(QApplication::activeWindow(), form_->Handle());
    QTest::keyClick(form_->Handle(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form_->speed1->Handle());
}

void TestWindow::keysOnTheFocusedStart_data()
{
    // clang-format off
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("startFocused");  // else the first hidden field has the focus
    QTest::addColumn<bool>("pressed");

    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << true << true;
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << true << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << true;
    QTest::newRow("a letter") << int(Qt::Key_S) << int(Qt::NoModifier) << true << false;
    QTest::newRow("Return in a hidden field") << int(Qt::Key_Return) << int(Qt::NoModifier) << false << false;
    // clang-format on
}

void TestWindow::keysOnTheFocusedStart()
{
    // Keys come the way the platform delivers them: to the window, then to the focused widget.
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, startFocused);
    QFETCH(bool, pressed);
    if (!startFocused)
        QTest::keyClick(window(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), startFocused ? form_->start->Handle() : form_->speed1->Handle());
    QTest::keyClick(window(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(!form_->start->Enabled(), pressed);
    QCOMPARE(form_->Image1->Visible(), pressed);
    QCOMPARE(form_->speed1->Text(), std::string(pressed ? "8" : "0"));
}

void TestWindow::hiddenFieldShowsNoFocusMark()
{
    form_->start->Handle()->clearFocus();
    const QImage unfocused = client();
    form_->start->Handle()->setFocus(Qt::TabFocusReason);
    QVERIFY(client() != unfocused);
    for (TEdit* hidden : {form_->speed1, form_->speed2, form_->speed3, form_->fartplus}) {
        hidden->Handle()->setFocus(Qt::TabFocusReason);
        QVERIFY(hidden->Focused());
        QCOMPARE(client(), unfocused);
    }
}

void TestWindow::f2FromAHiddenField()
{
    play(100, 100);
    form_->fejl->SetText("3");
    QTest::keyClick(form_->Handle(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form_->speed1->Handle());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QCOMPARE(form_->fejl->Text(), std::string("0"));
    QVERIFY(!form_->Image1->Visible());
    QVERIFY(form_->start->Enabled());
}

void TestWindow::ctrlXFromAHiddenFieldEndsTheProgram()
{
    form_->speed2->SetText("123");
    QTest::keyClick(form_->start->Handle(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form_->speed2->Handle());
    QVERIFY(static_cast<QLineEdit*>(form_->speed2->Handle())->hasSelectedText());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::ControlModifier);
    QVERIFY(!form_->Handle()->isVisible());
    QCOMPARE(form_->speed2->Text(), std::string("123"));
}

void TestWindow::letterTypedIntoSpeedFailsAtNextTick()
{
    play(0, 0);
    QTest::keyClick(form_->Handle(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), "a");
    QCOMPARE(form_->speed1->Text(), std::string("a"));
    QVERIFY(errors_.isEmpty());
    form_->Timer2->Timer();
    QCOMPARE(errors_.messages(), QStringList{"'a' is not a valid integer value"});
    QCOMPARE(form_->Image1->Top(), 0);
}

void TestWindow::digitsTypedIntoSpeedMoveTheHiddenPlanet()
{
    QTest::keyClick(form_->start->Handle(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), "40");
    QCOMPARE(form_->speed2->Text(), std::string("40"));
    form_->Timer4->Timer();
    QCOMPARE(form_->Image2->Top(), 40);
    QVERIFY(!form_->Image2->Visible());
    QVERIFY(errors_.isEmpty());
}

void TestWindow::click_data()
{
    // clang-format off
    QTest::addColumn<int>("pressY");     // client y of the press; the asteroid stands at Top 100
    QTest::addColumn<int>("fallBy");     // how far it falls between press and release
    QTest::addColumn<int>("releaseY");   // client y of the release
    QTest::addColumn<bool>("disabled");  // the asteroid disabled between press and release
    QTest::addColumn<bool>("hit");

    QTest::newRow("click") << 130 << 0 << 130 << false << true;
    QTest::newRow("falls a little, still under the pointer") << 160 << 8 << 160 << false << true;
    QTest::newRow("falls away from under the pointer") << 103 << 8 << 103 << false << false;
    QTest::newRow("released beside it") << 130 << 0 << 190 << false << false;
    QTest::newRow("pressed beside it, released on it") << 90 << 0 << 130 << false << false;
    QTest::newRow("disabled before the release") << 130 << 0 << 130 << true << false;
    // clang-format on
}

void TestWindow::click()
{
    QFETCH(int, pressY);
    QFETCH(int, fallBy);
    QFETCH(int, releaseY);
    QFETCH(bool, disabled);
    QFETCH(bool, hit);
    play(100, 0);
    form_->speed1->SetText(QByteArray::number(fallBy).toStdString());
    QTest::mousePress(window(), Qt::LeftButton, {}, inWindow(130, pressY));
    if (fallBy)
        form_->Timer2->Timer();
    QCOMPARE(form_->Image1->Top(), 100 + fallBy);
    if (disabled)
        form_->Image1->SetEnabled(false);
    QTest::mouseRelease(window(), Qt::LeftButton, {}, inWindow(130, releaseY));
    QCOMPARE(form_->point->Text(), std::string(hit ? "1" : "0"));
    QCOMPARE(form_->Image1->Top(), hit ? -25 : 100 + fallBy);
}

void TestWindow::otherButtons_data()
{
    // clang-format off
    QTest::addColumn<QString>("events");   // L, R, M pressed (+) or let go (-); R2 a double-click;
                                           // upper case on the asteroid, lower case beside it
    QTest::addColumn<bool>("hit");

    QTest::newRow("a right click in between") << "L+ R+ R- L-" << true;
    QTest::newRow("a middle click in between") << "L+ M+ M- L-" << true;
    QTest::newRow("a right double-click in between") << "L+ R2 L-" << true;
    QTest::newRow("right held past the left release") << "L+ R+ L- R-" << true;
    QTest::newRow("right held before the left press") << "R+ L+ L- R-" << true;
    QTest::newRow("a right click beside it in between") << "L+ r+ r- L-" << true;
    QTest::newRow("a right click alone") << "R+ R-" << false;
    QTest::newRow("a middle click alone") << "M+ M-" << false;
    QTest::newRow("a right release in place of the left") << "L+ R+ R-" << false;
    // clang-format on
}

void TestWindow::otherButtons()
{
    // Only the left button's press and release make a click; the other buttons neither make
    // nor cancel one.
    QFETCH(QString, events);
    QFETCH(bool, hit);
    play(100, 0);
    const QPoint on = inWindow(130, 130);
    const QPoint beside = inWindow(130, 190);
    for (const QString& event : events.split(' ')) {
        const QChar letter = event[0].toUpper();
        const Qt::MouseButton button = letter == 'L'   ? Qt::LeftButton
                                       : letter == 'R' ? Qt::RightButton
                                                       : Qt::MiddleButton;
        const QPoint at = event[0].isUpper() ? on : beside;
        if (event[1] == '+')
            QTest::mousePress(window(), button, {}, at);
        else if (event[1] == '-')
            QTest::mouseRelease(window(), button, {}, at);
        else
            QTest::mouseDClick(window(), button, {}, at);
    }
    QCOMPARE(form_->point->Text(), std::string(hit ? "1" : "0"));
    QCOMPARE(form_->Image1->Top(), hit ? -25 : 100);
    // Whatever went before, a left button still down let go beside it, the next left click
    // counts.
    QTest::mouseRelease(window(), Qt::LeftButton, {}, inWindow(130, 300));
    form_->Image1->SetTop(100);
    QTest::mouseClick(window(), Qt::LeftButton, {}, on);
    QCOMPARE(form_->point->Text(), std::string(hit ? "2" : "1"));
}

void TestWindow::clickOnHiddenObjectDoesNothing()
{
    QTest::mouseClick(window(), Qt::LeftButton, {}, inWindow(130, 30));
    QCOMPARE(form_->point->Text(), std::string("0"));
    QCOMPARE(form_->speed1->Text(), std::string("0"));
}

void TestWindow::clickGoesToTheTopmostShownPicture_data()
{
    // clang-format off
    QTest::addColumn<bool>("asteroidShown");
    QTest::addColumn<bool>("planetShown");
    QTest::addColumn<QString>("over");  // over the asteroid: the long score line, the Time box, or none
    QTest::addColumn<QPoint>("at");     // the click, in the client area
    QTest::addColumn<QString>("hit");   // the object hit, if any

    // The planet, moved to x 130, overlaps the asteroid (x 95) from x 130 to 169; both at Top 100.
    QTest::newRow("both shown: the later made")        << true  << true  << "" << QPoint(150, 130) << "planet";
    QTest::newRow("the later hidden: the one beneath") << true  << false << "" << QPoint(150, 130) << "asteroid";
    QTest::newRow("the lower hidden: the later")       << false << true  << "" << QPoint(150, 130) << "planet";
    QTest::newRow("both hidden: none")                 << false << false << "" << QPoint(150, 130) << "";
    QTest::newRow("the lower alone where it shows")    << true  << true  << "" << QPoint(110, 130) << "asteroid";
    QTest::newRow("through a caption over it")         << true  << false << "caption" << QPoint(100, 110) << "asteroid";
    // The Time box (47,75 30x21), disabled, over the asteroid moved to 30,60: the box's press.
    QTest::newRow("under a box: none")                 << true  << false << "box" << QPoint(62, 85) << "";
    // clang-format on
}

void TestWindow::clickGoesToTheTopmostShownPicture()
{
    // A press falls to the topmost shown picture under the pointer, the one made later over the
    // one made before; a hidden picture is not there, a caption takes no press of its own, and
    // a windowed box stands over every picture, disabled or not.
    QFETCH(bool, asteroidShown);
    QFETCH(bool, planetShown);
    QFETCH(QString, over);
    QFETCH(QPoint, at);
    QFETCH(QString, hit);
    play(100, 100);
    form_->Image2->SetLeft(130);
    form_->Image1->SetVisible(asteroidShown);
    form_->Image2->SetVisible(planetShown);
    if (over == "caption") {
        form_->Label1->SetTop(100);
        form_->Label1->SetCaption("Score: 2147483647");
        QVERIFY(boundsOf(form_->Label1).contains(at));
    } else if (over == "box") {
        form_->Image1->SetBounds(30, 60, 75, 75);
        QVERIFY(boundsOf(form_->tid).contains(at) && !form_->tid->Enabled());
    }
    const int asteroidTop = form_->Image1->Top();
    QTest::mouseClick(window(), Qt::LeftButton, {}, inWindow(at.x(), at.y()));
    QCOMPARE(form_->point->Text(), std::string(hit.isEmpty() ? "0" : "1"));
    QCOMPARE(form_->Image1->Top(), hit == "asteroid" ? -25 : asteroidTop);
    QCOMPARE(form_->Image2->Top(), hit == "planet" ? -10 : 100);
}

void TestWindow::changesRedrawn_data()
{
    QTest::addColumn<QString>("change");
    for (const char* change :
         {"a longer caption", "a shorter caption", "a caption of the same size", "a narrower bevel",
          "a moved bevel", "a picture hidden", "a picture shown again", "a picture moved sideways"})
        QTest::newRow(change) << change;
}

void TestWindow::changesRedrawn()
{
    // What the form draws is drawn anew where it changes: the screen shows what a fresh
    // painting of the window shows, with nothing left of what was there before.
    QFETCH(QString, change);
    play(100, 100);
    if (change == "a shorter caption")
        form_->Label1->SetCaption("Score: 2147483647");
    if (change == "a picture shown again")
        form_->Image1->SetVisible(false);
    QCoreApplication::processEvents();
    const QImage before = client();
    if (change == "a longer caption")
        form_->Label1->SetCaption("Score: 2147483647");
    else if (change == "a shorter caption")
        form_->Label1->SetCaption("Score: 1");
    else if (change == "a caption of the same size")
        form_->Label1->SetCaption("Score: 8");
    else if (change == "a narrower bevel")
        form_->border->SetBounds(90, 400, 100, 1);
    else if (change == "a moved bevel")
        form_->Bevel1->SetLeft(150);
    else if (change == "a picture hidden")
        form_->Image1->SetVisible(false);
    else if (change == "a picture shown again")
        form_->Image1->SetVisible(true);
    else if (change == "a picture moved sideways")
        form_->Image1->SetLeft(60);
    QCoreApplication::processEvents();
    const QImage after = client().convertToFormat(QImage::Format_RGB32);
    QVERIFY2(after != before.convertToFormat(QImage::Format_RGB32), "the change shows nowhere");
    const QString stale = staleness();
    QVERIFY2(stale.isEmpty(), qPrintable(stale));
}

void TestWindow::secondPressOfADoubleClickIsNoHit()
{
    // The object, sent to -25 by the first click, is still under the pointer at the second.
    play(0, 0);
    QTest::mouseDClick(window(), Qt::LeftButton, {}, inWindow(130, 40));
    QCOMPARE(form_->point->Text(), std::string("1"));
    QCOMPARE(form_->Image1->Top(), -25);
    // A later click, past the double-click time, counts again.
    QTest::mouseClick(window(), Qt::LeftButton, {}, inWindow(130, 40));
    QCOMPARE(form_->point->Text(), std::string("2"));
}

void TestWindow::accessibleNames()
{
    const auto name = [](TControl* c) { return AccessibleControl(c)->text(QAccessible::Name); };
    QCOMPARE(name(form_->tid), QString("Time"));
    QCOMPARE(name(form_->point), QString("Hits"));
    QCOMPARE(name(form_->fejl), QString("Faults"));
    QCOMPARE(name(form_->start), QString("Start"));
    QCOMPARE(name(form_->Image1), QString("Asteroid"));
    QCOMPARE(name(form_->Image2), QString("Planet"));
    QAccessibleInterface* score = AccessibleControl(form_->Label1);
    QCOMPARE(score->text(QAccessible::Name), QString("Score: 0"));
    QCOMPARE(score->text(QAccessible::Description), QString("Score"));
}

void TestWindow::farEndOfTheRangeStaysDrawable()
{
    // The lowest speed there is sends the asteroid to the lowest Top there is, and it stays.
    play(0, 100);
    form_->speed1->SetText("$80000000");
    form_->Timer2->Timer();
    QCOMPARE(form_->Image1->Top(), INT_MIN);
    QVERIFY(form_->Client()->DrawnRect(form_->Image1).y() >= -1000000);
    const QImage img = client();
    for (int y = 0; y < 400; y += 5)
        QCOMPARE(at(img, 132, y), kWindowColour);
    // The window still takes clicks: the planet counts a hit.
    QTest::mouseClick(window(), Qt::LeftButton, {}, inWindow(230, 130));
    QCOMPARE(form_->point->Text(), std::string("1"));
    // Once more the same speed wraps it round to the top, where it shows again.
    form_->Timer2->Timer();
    QCOMPARE(form_->Image1->Top(), 0);
    QVERIFY(at(client(), 132, 37) != kWindowColour);
    QVERIFY(errors_.isEmpty());
}

void TestWindow::grownByTheDesktop_data()
{
    QTest::addColumn<Qt::WindowState>("state");
    QTest::newRow("maximised") << Qt::WindowMaximized;
    QTest::newRow("full screen") << Qt::WindowFullScreen;
}

void TestWindow::grownByTheDesktop()
{
    // A desktop may maximise the window or make it full screen although it offers neither:
    // the client area grows in the window's colour, the components stay where they are.
    QFETCH(Qt::WindowState, state);
    QMainWindow* w = form_->Handle();
    const QSize fixed = w->size();
    w->setWindowState(state);
    QTRY_VERIFY(w->width() > fixed.width() && w->height() > fixed.height());
    QCOMPARE(w->windowState(), state);
    QTRY_COMPARE(form_->ClientHandle()->size(), w->size() - QSize(0, w->menuBar()->height()));
    QCOMPARE(form_->start->Handle()->pos(), QPoint(2, 10));
    const QImage img = client();
    QCOMPARE(at(img, img.width() - 5, img.height() - 5), kWindowColour);
    // Restored, it has its fixed size again.
    w->setWindowState(Qt::WindowNoState);
    QTRY_COMPARE(w->size(), fixed);
    QCOMPARE(form_->ClientHandle()->size(), QSize(285, 425));
    QCOMPARE(w->minimumSize(), w->maximumSize());
}

void TestWindow::highDensity()
{
    const qreal ratio = form_->Handle()->devicePixelRatio();
    if (ratio != 2)
        QSKIP("runs with QT_SCALE_FACTOR=2");
    playAWhile();
    const QImage img = form_->ClientHandle()->grab().toImage();
    QCOMPARE(img.size(), QSize(570, 850));
    // Each picture pixel becomes a 2 by 2 block of one colour.
    for (int y = 40; y < 115; ++y)
        for (int x = 95; x < 170; ++x) {
            const QColor c = img.pixelColor(2 * x, 2 * y);
            QCOMPARE(img.pixelColor(2 * x + 1, 2 * y), c);
            QCOMPARE(img.pixelColor(2 * x, 2 * y + 1), c);
            QCOMPARE(img.pixelColor(2 * x + 1, 2 * y + 1), c);
        }
    // The ground line is two device pixels thick and still the highlight colour.
    const QColor light = form_->ClientHandle()->palette().color(QPalette::Light);
    QCOMPARE(img.pixelColor(400, 800), light);
    QCOMPARE(img.pixelColor(400, 801), light);
    compareWithReference(img, "playing-2x");

    // The README's picture of the same game on a screen of two device pixels a pixel.
    if (qEnvironmentVariableIsSet("KRELLUM_WRITE_REFERENCES"))
        QVERIFY(form_->Handle()->grab().save(KRELLUM_SOURCE_DIR "/docs/playing-2x.png"));
}

void TestWindow::enlarged_data()
{
    // clang-format off
    QTest::addColumn<QString>("situation");    // ready; playing; typing: into a speed box moved into
                                               // view; menu: the File menu open
    QTest::addColumn<QStringList>("parts");    // controls by name, or the menu bar, or its File item
    QTest::addColumn<QMargins>("band");        // how far in from each part's edges it is compared
                                               // (none: all of it)

    const QMargins frames(2, 3, 3, 3);         // the sunken frame, and a pixel of the face within it
                                               // where no text comes
    QTest::newRow("boxes' frames and faces") << "ready" << QStringList{"tid", "point", "fejl", "Memo1"} << frames;
    QTest::newRow("a box typed into") << "typing" << QStringList{"speed1"} << frames;
    QTest::newRow("Start: its edge, focus mark and glyph") << "ready" << QStringList{"start"} << QMargins();
    QTest::newRow("Start disabled: its grey glyph") << "playing" << QStringList{"start"} << QMargins();
    QTest::newRow("the menu bar's lower edge") << "ready" << QStringList{"menu bar"} << QMargins(0, 0, 0, 2);
    QTest::newRow("File pressed") << "menu" << QStringList{"File"} << QMargins(2, 2, 2, 1);
    QTest::newRow("the ground line and the side divider") << "ready" << QStringList{"border", "Bevel1"} << QMargins();
    QTest::newRow("the falling pictures") << "playing" << QStringList{"Image1", "Image2"} << QMargins();
    // clang-format on
}

void TestWindow::enlarged()
{
    // On a screen of several device pixels a pixel (QT_SCALE_FACTOR), every frame, line and
    // picture of the window is the window at one device pixel a pixel enlarged by whole
    // pixels: lines as thick as the scale makes them, pictures unsmoothed. Only text is drawn
    // anew at the scale, and the areas compared hold none.
    const qreal scale = form_->Handle()->devicePixelRatio();
    if (scale == 1)
        QSKIP("runs with QT_SCALE_FACTOR above 1");
    QFETCH(QString, situation);
    QFETCH(QStringList, parts);
    QFETCH(QMargins, band);
    QMenuBar* bar = form_->Handle()->menuBar();
    if (situation == "playing")
        playAWhile();
    if (situation == "typing") {
        play(40, 150);
        form_->speed1->SetBounds(100, 200, 49, 21);
        form_->speed1->Handle()->setFocus();
        QTest::keyClicks(form_->speed1->Handle(), "42");
    }
    if (situation == "menu") {
        bar->setActiveAction(bar->actions()[0]);
        QTRY_VERIFY(bar->actions()[0]->menu()->isVisible());
    }
    QCoreApplication::processEvents();

    // The window drawn at the screen's scale and at one device pixel a pixel, on a colour it
    // does not have, so that any pixel left undrawn shows.
    QMainWindow* w = form_->Handle();
    const auto drawn = [w](qreal ratio) {
        QImage picture((QSizeF(w->size()) * ratio).toSize(), QImage::Format_RGB32);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::magenta);
        w->render(&picture);
        return picture;
    };
    const QImage shot = drawn(scale);
    const QImage one = drawn(1);

    QRegion area;
    for (const QString& part : parts) {
        QRect r;
        if (part == "menu bar")
            r = bar->geometry();
        else if (part == "File")
            r = bar->actionGeometry(bar->actions()[0]).translated(bar->pos());
        else
            r = boundsOf(control(part)).translated(inWindow(0, 0));
        QRegion compared = r;
        if (!band.isNull())
            compared -= r.marginsRemoved(band);
        if (auto* button = dynamic_cast<TBitBtn*>(control(part))) {
            // Less the caption, which stands right of the glyph and its gap of 4, the two centred
            // together, within the edge and the focus mark.
            const auto* b = static_cast<QPushButton*>(button->Handle());
            const int glyph = b->iconSize().width();
            const int left = (b->width() - glyph - 4 - b->fontMetrics().horizontalAdvance(b->text())) / 2;
            compared -=
                QRect(r.left() + left + glyph + 1, r.top() + 4, r.width() - left - glyph - 5, r.height() - 8);
        }
        area += compared;
    }
    area &= QRect(QPoint(0, 0), w->size());
    const QString differences = enlargementDifferences(shot, one, area, scale);
    QVERIFY2(differences.isEmpty(), qPrintable(differences));

    // The window at one device pixel a pixel is, in these areas, the one its reference pictures
    // show.
    if (situation == "ready" || situation == "playing") {
        const QImage reference(QStringLiteral(KRELLUM_SOURCE_DIR "/tests/reference/") + situation + ".png");
        const QImage client = one.copy(QRect(inWindow(0, 0), form_->ClientHandle()->size()));
        const QString unlike = enlargementDifferences(client, reference.convertToFormat(QImage::Format_RGB32),
                                                      area.translated(-inWindow(0, 0)), 1);
        QVERIFY2(unlike.isEmpty(), qPrintable(unlike));
    }
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
