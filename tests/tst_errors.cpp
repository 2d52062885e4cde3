// Start-up and the error report as the player meets them: the report's text, caption, icon
// and button; the window refusing input while a report is open, with ticks going on; one
// report at a time, a lasting fault once; activation once, before any tick; Run ending on Exit
// with the event loop's status.
#include "Unit1.h"
#include "game_window.h"
#include "vcl/TApplication.h"
#include "vcl/TEdit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <memory>

class TestErrors : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void report_data();
    void report();
    void reportShowsTheTextAsTyped_data();
    void reportShowsTheTextAsTyped();
    void reportFitsTheScreen_data();
    void reportFitsTheScreen();
    void windowRefusesInputWhileReportIsOpen();
    void ticksGoOnWhileReportIsOpen();
    void secondFailureOpensNoSecondReport();
    void lastingFaultIsReportedOnce();
    void lastingFaultAcrossHandlers_data();
    void lastingFaultAcrossHandlers();
    void activationOnceBeforeAnyTick();
    void runEndsOnExit();
    void runReturnsTheLoopsStatus();

private:
    QMessageBox* failATick(const std::string& speed1);
    void deliver(const QString& event);
    void closeReport(QMessageBox* box);
    QWindow* window() const { return form_->Handle()->windowHandle(); }
    QPoint inWindow(int x, int y) const
    {
        return form_->ClientHandle()->mapTo(form_->Handle(), QPoint(x, y));
    }

    std::unique_ptr<TForm1> form_;
};

namespace {

int openReports()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w) && w->isVisible())
            ++n;
    return n;
}

} // namespace

void TestErrors::initTestCase()
{
    Application->Initialize();
    Application->SetTitle("Krellum");
}

void TestErrors::init()
{
    form_ = shownGameWindow();
    QVERIFY(form_);
}

void TestErrors::cleanup()
{
    if (QMessageBox* box = Application->OpenReport())
        closeReport(box);
    form_.reset();
}

QMessageBox* TestErrors::failATick(const std::string& speed1)
{
    form_->start->Click();
    form_->speed1->SetText(speed1);
    form_->Timer2->Timer();
    QMessageBox* box = Application->OpenReport();
    if (box && !QTest::qWaitForWindowActive(box))
        return nullptr;
    return box;
}

void TestErrors::closeReport(QMessageBox* box)
{
    QPointer<QMessageBox> watched(box);
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    QTRY_VERIFY(!watched);
}

void TestErrors::report_data()
{
    // clang-format off
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");

    QTest::newRow("a letter") << "x" << "'x' is not a valid integer value.";
    QTest::newRow("an empty field") << "" << "'' is not a valid integer value.";
    QTest::newRow("a trailing blank") << "8 " << "'8 ' is not a valid integer value.";
    // clang-format on
}

void TestErrors::report()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);
    form_->tid->SetText("7");
    QMessageBox* box = failATick(typed.toStdString());
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QCOMPARE(box->text(), text);
    QCOMPARE(box->windowTitle(), QString("Krellum"));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box->buttons().size(), 1);
    QCOMPARE(box->windowModality(), Qt::ApplicationModal);
    // The failed tick is not resumed: the asteroid did not move.
    QCOMPARE(form_->Image1->Top(), 0);

    closeReport(box);
    QTRY_VERIFY(form_->Handle()->isActiveWindow());
    // Becoming active again is no new activation: the counters keep their values.
    QCOMPARE(form_->tid->Text(), std::string("7"));
    // The game goes on: the next tick with a readable speed runs the handler anew.
    form_->speed1->SetText("8");
    form_->Timer2->Timer();
    QCOMPARE(form_->Image1->Top(), 8);
    QVERIFY(!Application->OpenReport());
}

void TestErrors::reportShowsTheTextAsTyped_data()
{
    QTest::addColumn<QString>("typed");

    QTest::newRow("bold") << "<b>bold</b>";
    QTest::newRow("picture") << "<img src=\":/res/planet.bmp\">";
    QTest::newRow("entity") << "&lt;";
    QTest::newRow("link") << "<a href=\"http://example.org/\">here</a>";
    QTest::newRow("nested tables") << QString("<table><tr><td>").repeated(10) + "x";
    QTest::newRow("long line") << QString("<i>").repeated(600);
}

// What the player typed is shown as it stands, never read as markup: no bold, no picture
// read from a path, no link, no table layout.
void TestErrors::reportShowsTheTextAsTyped()
{
    QFETCH(QString, typed);
    QMessageBox* box = failATick(typed.toStdString());
    QVERIFY(box);
    const QString text = "'" + typed + "' is not a valid integer value.";
    QCOMPARE(box->text(), text);
    auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    QVERIFY(label);
    // What a screen reader reads is what the label shows: the whole text, tags included.
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(label);
    QVERIFY(shown);
    QCOMPARE(shown->text(QAccessible::Name), text);
    // And it takes the room of the plain text in the report's font.
    QLabel plain;
    plain.setTextFormat(Qt::PlainText);
    plain.setFont(label->font());
    plain.setWordWrap(label->wordWrap());
    plain.setText(text);
    QCOMPARE(label->sizeHint(), plain.sizeHint());
}

void TestErrors::reportFitsTheScreen_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("shortened");

    // As long as a field takes: a paste of words, or of lines. One long word makes one line,
    // which Qt cuts at the screen's edge, as the classic desktop does.
    QTest::newRow("words") << QString("ab ").repeated(32767 / 3) << true;
    QTest::newRow("lines") << QString("ab\n").repeated(32767 / 3) << true;
    QTest::newRow("one long word") << QString("x").repeated(32767) << false;
}

// A report never reaches past the screen: the message's middle is left out of a text too long
// for it, so that its start, its end and the OK button stay in sight.
void TestErrors::reportFitsTheScreen()
{
    QFETCH(QString, typed);
    QFETCH(bool, shortened);
    QMessageBox* box = failATick(typed.toStdString());
    QVERIFY(box);
    // Qt makes a report of one long word as wide as the screen, its frame a little wider.
    const QRect screen = box->screen()->availableGeometry();
    const QRect frame = box->frameGeometry();
    QVERIFY2(frame.top() >= screen.top() && frame.bottom() <= screen.bottom(),
             qPrintable(QString("report from %1 to %2").arg(frame.top()).arg(frame.bottom())));
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    QVERIFY(screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
    const QString text = "'" + typed + "' is not a valid integer value.";
    if (!shortened) {
        QCOMPARE(box->text(), text);
        return;
    }
    // As much as fits is shown.
    QVERIFY(box->text().size() < text.size());
    QVERIFY(frame.height() > screen.height() / 2);
    const qsizetype gap = box->text().indexOf(QChar(0x2026));
    QVERIFY(gap > 0);
    QVERIFY(text.startsWith(box->text().left(gap)));
    QVERIFY(text.endsWith(box->text().mid(gap + 1)));
    QVERIFY(box->text().endsWith("' is not a valid integer value."));
}

void TestErrors::windowRefusesInputWhileReportIsOpen()
{
    form_->Image1->SetTop(100);
    QVERIFY(failATick("x"));
    form_->fejl->SetText("3");

    // A click on the asteroid, through the platform's own mouse path.
    QTest::mouseClick(window(), Qt::LeftButton, {}, inWindow(130, 130));
    QCOMPARE(form_->point->Text(), std::string("0"));
    QCOMPARE(form_->Image1->Top(), 100);

    // F2 and Ctrl+X, whether they reach the report (which has the focus) or the window.
    for (QWindow* target : {QGuiApplication::focusWindow(), window()}) {
        QTest::keyClick(target, Qt::Key_F2);
        QTest::keyClick(target, Qt::Key_X, Qt::ControlModifier);
    }
    QCOMPARE(form_->fejl->Text(), std::string("3"));
    QVERIFY(!form_->start->Enabled());
    QVERIFY(form_->Handle()->isVisible());

    // A click on the menu bar opens no menu.
    QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(10, 5));
    QVERIFY(!QApplication::activePopupWidget());
}

void TestErrors::ticksGoOnWhileReportIsOpen()
{
    QVERIFY(failATick("x"));
    form_->speed2->SetText("6");
    form_->Timer1->Timer();
    form_->Timer4->Timer();
    form_->Timer3->Timer();
    QCOMPARE(form_->tid->Text(), std::string("1"));
    QCOMPARE(form_->Image2->Top(), 6);
    QCOMPARE(form_->Label1->Caption(), std::string("Score: 0"));
}

void TestErrors::secondFailureOpensNoSecondReport()
{
    QMessageBox* box = failATick("x");
    QVERIFY(box);
    form_->speed1->SetText("y");
    form_->Timer2->Timer();
    QCOMPARE(Application->OpenReport(), box);
    QCOMPARE(box->text(), QString("'x' is not a valid integer value."));
    QCOMPARE(openReports(), 1);

    // The fault still there after OK is reported again at its next tick.
    closeReport(box);
    form_->Timer2->Timer();
    QVERIFY(Application->OpenReport());
    QCOMPARE(Application->OpenReport()->text(), QString("'y' is not a valid integer value."));
    QCOMPARE(openReports(), 1);
}

void TestErrors::lastingFaultIsReportedOnce()
{
    // Before Start only the planet's timer runs: a letter in its speed field fails each tick.
    form_->speed2->SetText("a");
    form_->Timer4->Timer();
    QMessageBox* box = Application->OpenReport();
    QVERIFY(box);
    closeReport(box);
    form_->Timer4->Timer();
    form_->Timer4->Timer();
    QVERIFY(!Application->OpenReport());

    // The player can mend it now: typed over, the field works, and a new fault is reported.
    QTest::keyClick(form_->start->Handle(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form_->speed2->Handle());
    QTest::keyClicks(QApplication::focusWidget(), "3");
    form_->Timer4->Timer();
    QCOMPARE(form_->Image2->Top(), 3);
    QTest::keyClicks(QApplication::focusWidget(), "a");
    form_->Timer4->Timer();
    QVERIFY(Application->OpenReport());
    QCOMPARE(Application->OpenReport()->text(), QString("'3a' is not a valid integer value."));
}

// A tick of one of the objects' timers, or a click on the asteroid where it stands through
// the platform's own mouse path.
void TestErrors::deliver(const QString& event)
{
    if (event == "asteroid's tick")
        form_->Timer2->Timer();
    else if (event == "planet's tick")
        form_->Timer4->Timer();
    else if (event == "click on the asteroid")
        QTest::mouseClick(window(), Qt::LeftButton, {},
                          inWindow(form_->Image1->Left() + 37, form_->Image1->Top() + 37));
    else
        QFAIL(qPrintable("no such event: " + event));
}

void TestErrors::lastingFaultAcrossHandlers_data()
{
    // clang-format off
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");

    QTest::newRow("raise, asteroid then planet") << "fartplus" << "asteroid's tick"       << "planet's tick";
    QTest::newRow("raise, planet then asteroid") << "fartplus" << "planet's tick"         << "asteroid's tick";
    QTest::newRow("speed, tick then click")      << "speed1"   << "asteroid's tick"       << "click on the asteroid";
    QTest::newRow("speed, click then tick")      << "speed1"   << "click on the asteroid" << "asteroid's tick";
    // clang-format on
}

// A field two handlers read fails in both: the player is told once, whichever meets it
// first. Once a handler that failed with it has run through, the same fault made again is
// told again: letter, OK, digit, the same letter.
void TestErrors::lastingFaultAcrossHandlers()
{
    QFETCH(QString, field);
    QFETCH(QString, first);
    QFETCH(QString, second);
    form_->start->Click();
    form_->Image1->SetTop(100);
    TEdit* edit = nullptr;
    for (TComponent* c : form_->Components())
        if (c->Name() == field.toStdString())
            edit = dynamic_cast<TEdit*>(c);
    QVERIFY(edit);
    const auto typeOver = [&](const char* text) {
        QTest::keyClick(edit->Handle(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit->Handle(), text);
    };
    const QString told = "'a' is not a valid integer value.";

    typeOver("a");
    deliver(first);
    QMessageBox* box = Application->OpenReport();
    QVERIFY(box);
    QCOMPARE(box->text(), told);
    closeReport(box);
    for (const QString& event : {second, first, second}) {
        deliver(event);
        QVERIFY2(!Application->OpenReport(), qPrintable("told again at the " + event));
    }

    typeOver("5");
    deliver(second);
    QVERIFY(!Application->OpenReport());
    typeOver("a");
    deliver(first);
    QVERIFY(Application->OpenReport());
    QCOMPARE(Application->OpenReport()->text(), told);
    QCOMPARE(openReports(), 1);
}

void TestErrors::activationOnceBeforeAnyTick()
{
    TForm1 fresh(nullptr);
    ticksByHand(fresh);
    // The planet's timer runs from creation; a tick of it before activation is dropped,
    // and never meets the empty speed field.
    QVERIFY(fresh.Timer4->Running());
    fresh.Timer4->Timer();
    QCOMPARE(fresh.Image2->Top(), 0);
    QVERIFY(!Application->OpenReport());

    fresh.Show();
    QVERIFY(QTest::qWaitForWindowActive(fresh.Handle()));
    QCOMPARE(fresh.speed2->Text(), std::string("0"));
    fresh.speed2->SetText("5");
    fresh.Timer4->Timer();
    QCOMPARE(fresh.Image2->Top(), 5);

    // Another program's window taking the focus and giving it back is no new activation.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    fresh.Handle()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fresh.Handle()));
    QCOMPARE(fresh.speed2->Text(), std::string("5"));
}

void TestErrors::runEndsOnExit()
{
    form_.reset();
    Application->CreateForm(Form1);
    QVERIFY(Form1);
    bool activatedBeforeExit = false;
    QTimer::singleShot(0, [&] {
        QVERIFY(QTest::qWaitForWindowActive(Form1->Handle()));
        activatedBeforeExit = Form1->tid->Text() == "0";
        Form1->Exit1->Click();
    });
    // Guards the test: a Run that never ends fails here instead of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    bool guardFired = false;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        guardFired = true;
        QApplication::exit(1);
    });
    guard.start(10000);
    const int status = Application->Run();
    QVERIFY(!guardFired);
    QCOMPARE(status, 0);
    QVERIFY(activatedBeforeExit);
    QVERIFY(!Application->MainForm());
}

void TestErrors::runReturnsTheLoopsStatus()
{
    // An event loop ended with another status than Exit's, as by a platform failure, hands
    // it on to the program's exit.
    form_.reset();
    Application->CreateForm(Form1);
    QTimer::singleShot(0, [] { QApplication::exit(3); });
    QCOMPARE(Application->Run(), 3);
    QVERIFY(!Application->MainForm());
}

QTEST_MAIN(TestErrors)
#include "tst_errors.moc"
