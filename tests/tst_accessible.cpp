// What an assistive technology client can do inside the program: pressing a falling object or
// a button is a click on it through the same dispatch as the mouse's, refused where a click
// would be; a box takes text from a client only where it would take keys, the focus moves only
// where a click could move it, and every offset a client gives is clamped to the text.
#include "Unit1.h"
#include "collected_errors.h"
#include "game_window.h"
#include "vcl/AccessibleGraphic.h"
#include "vcl/TApplication.h"

#include <QAccessible>
#include <QMessageBox>
#include <QtTest>

#include <climits>
#include <memory>

// Each test function, and each of its data rows, runs between init and cleanup on a game window of
// its own, so what a row does to the fields, the focus or the deleted box never reaches the next.
// Ticks are blocked, so objects stay where a test puts them. Requests go in through the accessible
// interface, and results are read back from the form's own controls.
class TestAccessible : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pressIsAClick_data();
    void pressIsAClick();
    void startPressedByClient_data();
    void startPressedByClient();
    void captionOutlivesItsBox();
    void focusFromClient_data();
    void focusFromClient();
    void boxTakesTextAsFromKeys_data();
    void boxTakesTextAsFromKeys();
    void offsetsClampedToText_data();
    void offsetsClampedToText();

private:
    TEdit* field(const QString& name) const;
    TControl* control(const QString& name) const;
    // Shows a real report, modal to the program, instead of collecting the errors.
    void openReport();

    std::unique_ptr<TForm1> form_;
    // Null once openReport has run, so a test that may open a report has to check it before use.
    std::unique_ptr<CollectedErrors> errors_;
};

namespace {

QAccessibleInterface* accessible(TControl* control)
{
    return AccessibleControl(control);
}

} // namespace

void TestAccessible::initTestCase()
{
    Application->Initialize();
}

void TestAccessible::init()
{
    form_ = shownGameWindow();
    QVERIFY(form_);
    // The old collector must be gone before this line. Otherwise the new one would install its
    // handler first, and the old one's destructor would then remove it.
    errors_ = std::make_unique<CollectedErrors>();
}

// A report still open is closed first, and the event loop runs until it is gone. The collector
// goes before the form, as it holds bare pointers to the components that raised errors.
void TestAccessible::cleanup()
{
    if (QMessageBox* box = Application->OpenReport())
        box->done(QMessageBox::Ok);
    QTRY_VERIFY(!Application->OpenReport());
    errors_.reset();
    form_.reset();
}

void TestAccessible::openReport()
{
    // With the collector's handler still installed, the exception would be collected and no report
    // would appear.
    errors_.reset();
    Application->ShowException(Exception("report"));
    // The refusal rows rest on this: without a modal report they would be testing an ordinary
    // press.
    QVERIFY(QApplication::activeModalWidget());
}

// Finds a component by its name on the form. The result is nullptr for an unknown name, and also
// for a component that is not a control, such as a timer.
TControl* TestAccessible::control(const QString& name) const
{
    for (TComponent* c : form_->Components())
        if (c->Name() == name.toStdString())
            return dynamic_cast<TControl*>(c);
    return nullptr;
}

TEdit* TestAccessible::field(const QString& name) const
{
    return dynamic_cast<TEdit*>(control(name));
}

void TestAccessible::pressIsAClick_data()
{
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("reportOpen");
    QTest::addColumn<QString>("speed1");
    QTest::addColumn<QString>("hits");
    // The test puts the asteroid at 40 before the press. A full hit therefore shows as -25, while
    // 40 means the press was refused or stopped before the asteroid was sent back.
    QTest::addColumn<int>("top");
    QTest::addColumn<QString>("error");

    // A hit counts a point, raises the speed by 5 and sends the asteroid back to -25.
    QTest::newRow("falling: a hit") << true << false << "8"
                                    << "1" << -25 << "";
    QTest::newRow("hidden: refused") << false << false << "8"
                                     << "0" << 40 << "";
    QTest::newRow("report open: refused") << true << true << "8"
                                          << "0" << 40 << "";
    // The hit fails reading the speed after counting the point, as a mouse click would.
    QTest::newRow("bad speed: reported") << true << false << "x"
                                         << "1" << 40 << "'x' is not a valid integer value";
}

void TestAccessible::pressIsAClick()
{
    QFETCH(bool, started);
    QFETCH(bool, reportOpen);
    QFETCH(QString, speed1);
    QFETCH(QString, hits);
    QFETCH(int, top);
    QFETCH(QString, error);

    if (started)
        form_->start->Click();
    // Set after Start has been clicked, so these values are the ones the press meets whatever the
    // start does to the form.
    form_->Image1->SetTop(40);
    form_->speed1->SetText(speed1.toStdString());
    if (reportOpen)
        openReport();

    QAccessibleInterface* asteroid = accessible(form_->Image1);
    QVERIFY(asteroid->actionInterface());
    // This holds in the refused rows too: the asteroid lists the press while hidden or behind a
    // report, and the refusal shows only in what doAction leaves unchanged.
    QVERIFY(asteroid->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    asteroid->actionInterface()->doAction(QAccessibleActionInterface::pressAction());

    QCOMPARE(QString::fromStdString(form_->point->Text()), hits);
    QCOMPARE(form_->Image1->Top(), top);
    // With a report open there is no collector, so the list counts as empty, which is what that
    // row expects.
    QCOMPARE(errors_ ? errors_->messages() : QStringList(),
             error.isEmpty() ? QStringList() : QStringList{error});
}

void TestAccessible::startPressedByClient_data()
{
    QTest::addColumn<bool>("reportOpen");
    QTest::addColumn<bool>("plays");

    QTest::newRow("a click") << false << true;
    QTest::newRow("report open: refused") << true << false;
}

void TestAccessible::startPressedByClient()
{
    QFETCH(bool, reportOpen);
    QFETCH(bool, plays);

    if (reportOpen)
        openReport();
    QAccessibleInterface* start = accessible(form_->start);
    QVERIFY(start->actionInterface());
    QCOMPARE(start->role(), QAccessible::Button);
    QCOMPARE(start->text(QAccessible::Name), QString("Start"));
    start->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(form_->Image1->Visible(), plays);
    // In the refused row Start stays enabled, so the check below expects it to go on listing the
    // press even while the report is open.
    QCOMPARE(form_->start->Enabled(), !plays);
    // A disabled Start offers no press at all.
    QCOMPARE(start->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()),
             !plays);
}

void TestAccessible::captionOutlivesItsBox()
{
    // A caption whose box is gone names nothing, and asking it so is safe.
    QAccessibleInterface* caption = nullptr;
    QAccessibleInterface* client = QAccessible::queryAccessibleInterface(form_->ClientHandle());
    for (int i = 0; i < client->childCount(); ++i)
        if (client->child(i)->text(QAccessible::Name) == "Time:")
            caption = client->child(i);
    QVERIFY(caption);
    // Shows that the caption did name its box, so the empty list further down can only come from
    // the deletion.
    QCOMPARE(caption->relations(QAccessible::Labelled).size(), 1);
    delete form_->tid;
    // Keeps the form's member from pointing at the deleted box for the rest of the test and
    // cleanup.
    form_->tid = nullptr;
    QVERIFY(caption->relations(QAccessible::Labelled).isEmpty());
}

void TestAccessible::focusFromClient_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("reportOpen");
    QTest::addColumn<bool>("moves");

    QTest::newRow("into a hidden field") << "start"
                                         << "speed2" << false << true;
    QTest::newRow("into a hidden field, report open") << "start"
                                                      << "speed2" << true << false;
    QTest::newRow("onto Start, report open") << "speed3"
                                             << "start" << true << false;
}

void TestAccessible::focusFromClient()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, reportOpen);
    QFETCH(bool, moves);

    // Both names must belong to windowed controls: widgetOf gives nullptr for one the form draws,
    // and the focus is set through this pointer.
    QWidget* had = widgetOf(control(from));
    QWidget* asked = widgetOf(control(to));
    had->setFocus();
    // The starting focus must have arrived before the request, or a late arrival could be taken
    // for its result.
    QTRY_COMPARE(QApplication::focusWidget(), had);
    if (reportOpen)
        openReport();
    accessible(control(to))->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    // Where the focus is once no report holds the window.
    if (QMessageBox* box = Application->OpenReport())
        box->done(QMessageBox::Ok);
    QTRY_VERIFY(!Application->OpenReport());
    // A refused request must leave the earlier focus to come back when the report closes. In the
    // last row that is speed3, although Start was asked for.
    QTRY_COMPARE(QApplication::focusWidget(), moves ? asked : had);
}

void TestAccessible::boxTakesTextAsFromKeys_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("reportOpen");
    // The boxes start at "0", so "9" inserted at offset 0 gives "90". An unchanged "0" stands for
    // a refusal, and the test derives its other two expectations from that.
    QTest::addColumn<QString>("after");

    QTest::newRow("hidden field") << "speed3" << false << "90";
    QTest::newRow("hidden field, report open") << "speed3" << true << "0";
    QTest::newRow("disabled Faults") << "fejl" << false << "0";
    QTest::newRow("disabled Hits") << "point" << false << "0";
    QTest::newRow("disabled Time") << "tid" << false << "0";
}

void TestAccessible::boxTakesTextAsFromKeys()
{
    QFETCH(QString, box);
    QFETCH(bool, reportOpen);
    QFETCH(QString, after);

    TEdit* edit = field(box);
    QVERIFY(edit);
    if (reportOpen)
        openReport();
    QAccessibleInterface* ia = accessible(edit);
    QAccessibleEditableTextInterface* editable = ia->editableTextInterface();
    QVERIFY(editable);
    editable->insertText(0, "9");
    QCOMPARE(QString::fromStdString(edit->Text()), after);
    QCOMPARE(ia->state().editable, after != "0");
    // Replacing the whole value is a second way in and must follow the same rule: "41" where the
    // insert was taken, still "0" where it was not.
    ia->setText(QAccessible::Value, "41");
    QCOMPARE(QString::fromStdString(edit->Text()), after == "0" ? "0" : "41");
}

// Each row works on "123", whose offsets run from 0 to 3. With 1 and 2 the text is "2", inserting
// x at 1 gives "1x23", and deleting the range gives "13". INT_MAX counts as 3 and -5 as 0. A
// reversed range, 3 to 1, is empty: nothing is read or deleted, and the insert still goes to 3.
void TestAccessible::offsetsClampedToText_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("afterInsert");
    QTest::addColumn<QString>("afterDelete");

    QTest::newRow("inside") << 1 << 2 << "2"
                            << "1x23"
                            << "13";
    QTest::newRow("past the end") << INT_MAX << INT_MAX << ""
                                  << "123x"
                                  << "123";
    QTest::newRow("before the start") << -5 << 1 << "1"
                                      << "x123"
                                      << "23";
    QTest::newRow("whole range") << INT_MIN << INT_MAX << "123"
                                 << "x123"
                                 << "";
    QTest::newRow("reversed") << 3 << 1 << ""
                              << "123x"
                              << "123";
}

void TestAccessible::offsetsClampedToText()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, text);
    QFETCH(QString, afterInsert);
    QFETCH(QString, afterDelete);

    form_->speed3->SetText("123");
    QAccessibleInterface* ia = accessible(form_->speed3);
    QAccessibleTextInterface* t = ia->textInterface();
    QVERIFY(t);
    QCOMPARE(t->text(start, end), text);
    // A rectangle is the exception to clamping: an offset past the text gets a null one, not that
    // of the last character.
    QVERIFY(t->characterRect(INT_MAX).isNull());
    QVERIFY(!t->characterRect(0).isNull());
    t->setSelection(0, start, end);
    // Starting from -1 makes the check below fail if the call writes nothing back.
    int selStart = -1, selEnd = -1;
    t->selection(0, &selStart, &selEnd);
    QVERIFY(selStart >= 0 && selEnd <= 3);

    ia->editableTextInterface()->insertText(start, "x");
    QCOMPARE(QString::fromStdString(form_->speed3->Text()), afterInsert);
    // The insert changed the text, so it is put back for the deletion to start from "123" as well.
    form_->speed3->SetText("123");
    ia->editableTextInterface()->deleteText(start, end);
    QCOMPARE(QString::fromStdString(form_->speed3->Text()), afterDelete);
}

// Supplies main with a QApplication, which the window and focus tests need. As the class is
// declared in this source file, its moc file has to be included after it.
QTEST_MAIN(TestAccessible)
#include "tst_accessible.moc"
