// A menu item's shortcut: named by text as the layout names it, stored as a key code, and
// read back from what the menu shows.
#include "vcl/ClassicStyle.h"
#include "vcl/TApplication.h"
#include "vcl/TMainMenu.h"

#include <QAction>
#include <QProxyStyle>
#include <QtTest>

class TestMenu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Application->Initialize(); }
    void shortCut_data();
    void shortCut();
    void keyTheMenuCannotShow();
    void overflowArrow_data();
    void overflowArrow();
    void overflowArrowOutlivesItsStyle();
};

void TestMenu::shortCut_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<QKeySequence>("shown");

    // The layout's own two, as its key codes store them.
    QTest::newRow("F2")        << "F2"      << 113   << QKeySequence(Qt::Key_F2);
    QTest::newRow("Ctrl+X")    << "Ctrl+X"  << 16472 << QKeySequence(Qt::CTRL | Qt::Key_X);
    QTest::newRow("lower case") << "ctrl+x" << 16472 << QKeySequence(Qt::CTRL | Qt::Key_X);
    QTest::newRow("a digit")   << "Alt+5"   << (scAlt | '5') << QKeySequence(Qt::ALT | Qt::Key_5);
    QTest::newRow("F1")        << "F1"      << 112   << QKeySequence(Qt::Key_F1);
    QTest::newRow("F24 with every modifier")
        << "Shift+Ctrl+Alt+F24" << (scShift | scCtrl | scAlt | 135)
        << QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_F24);

    // Texts that name no key an item takes.
    QTest::newRow("no text")      << ""               << 0 << QKeySequence();
    QTest::newRow("unknown name") << "Ctrl+Banana"    << 0 << QKeySequence();
    QTest::newRow("Escape")       << "Ctrl+Esc"       << 0 << QKeySequence();
    QTest::newRow("two keys")     << "Ctrl+X, Ctrl+C" << 0 << QKeySequence();
    // clang-format on
}

void TestMenu::shortCut()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(QKeySequence, shown);
    QCOMPARE(int(TextToShortCut(text.toStdString())), code);

    TMenuItem item(nullptr);
    item.SetShortCut(TShortCut(code));
    QCOMPARE(item.Handle()->shortcut(), shown);
    QCOMPARE(int(item.ShortCut()), code);
}

void TestMenu::keyTheMenuCannotShow()
{
    // Ctrl with Escape's key code: no shortcut, and the item says so.
    TMenuItem item(nullptr);
    item.SetShortCut(TextToShortCut("F2"));
    item.SetShortCut(scCtrl | 0x1B);
    QVERIFY(item.Handle()->shortcut().isEmpty());
    QCOMPARE(int(item.ShortCut()), 0);
}

// The arrow of a menu bar too narrow for its menus, which the style loads only once it is
// drawn, is its base style's own, at every scale.
void TestMenu::overflowArrow_data()
{
    QTest::addColumn<qreal>("scale");
    for (const qreal scale : {1.0, 1.25, 1.5, 2.0})
        QTest::addRow("%g", scale) << scale;
}

void TestMenu::overflowArrow()
{
    QFETCH(qreal, scale);
    auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    QVERIFY(style && style->baseStyle());
    for (const auto which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        const QIcon ours = style->standardIcon(which);
        const QIcon base = style->baseStyle()->standardIcon(which);
        const QPixmap expected = base.pixmap(QSize(16, 16), scale);
        QVERIFY(!expected.isNull());
        QCOMPARE(ours.actualSize(QSize(16, 16)), base.actualSize(QSize(16, 16)));
        const QPixmap drawn = ours.pixmap(QSize(16, 16), scale);
        QCOMPARE(drawn.devicePixelRatio(), expected.devicePixelRatio());
        QCOMPARE(drawn.toImage(), expected.toImage());
        // Then at another scale and at this one again, as on a window moved between screens and
        // back: an icon of Qt's that has read one of its files may choose another the next time.
        const qreal other = scale == 1 ? 2 : 1;
        QCOMPARE(ours.pixmap(QSize(16, 16), other).toImage(),
                 style->baseStyle()->standardIcon(which).pixmap(QSize(16, 16), other).toImage());
        QCOMPARE(ours.pixmap(QSize(16, 16), scale).toImage(), expected.toImage());
    }
}

// An arrow asked for before the application's style was replaced is drawn by the new one.
void TestMenu::overflowArrowOutlivesItsStyle()
{
    const QIcon asked = QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    QApplication::setStyle(new ClassicStyle);
    QVERIFY(!asked.pixmap(QSize(16, 16)).isNull());
}

QTEST_MAIN(TestMenu)
#include "tst_menu.moc"
