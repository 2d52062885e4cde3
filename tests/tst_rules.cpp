// The game's rules, driven through the layer's own event dispatch: activation, Start, New,
// the clock, falling and hits, the game-over check, and what a failed read leaves behind.
#include "Unit1.h"
#include "collected_errors.h"
#include "game_window.h"
#include "vcl/TApplication.h"

#include <QMainWindow>
#include <QTimer>
#include <QtTest>

#include <climits>
#include <memory>

using State = QMap<QString, QString>;
Q_DECLARE_METATYPE(State)

namespace {

// The keys are the names parse() reads, so a test can take a snapshot and overwrite a few entries
// to get what it expects. A timer's entry holds its switch and its interval together, as in "on
// 115", so an expectation about one has to spell out both.
State state(const TForm1& f)
{
    const auto text = [](const TEdit* e) { return QString::fromStdString(e->Text()); };
    const auto flag = [](bool b) { return QString(b ? "on" : "off"); };
    return {{"tid", text(f.tid)},
            {"point", text(f.point)},
            {"fejl", text(f.fejl)},
            {"speed1", text(f.speed1)},
            {"speed2", text(f.speed2)},
            {"speed3", text(f.speed3)},
            {"fartplus", text(f.fartplus)},
            {"Image1.Top", QString::number(f.Image1->Top())},
            {"Image2.Top", QString::number(f.Image2->Top())},
            {"Image1.Visible", flag(f.Image1->Visible())},
            {"Image2.Visible", flag(f.Image2->Visible())},
            {"Timer1", flag(f.Timer1->Enabled()) + " " + QString::number(f.Timer1->Interval())},
            {"Timer2", flag(f.Timer2->Enabled()) + " " + QString::number(f.Timer2->Interval())},
            {"Timer3", flag(f.Timer3->Enabled()) + " " + QString::number(f.Timer3->Interval())},
            {"Timer4", flag(f.Timer4->Enabled()) + " " + QString::number(f.Timer4->Interval())},
            {"Label1", QString::fromStdString(f.Label1->Caption())},
            {"start", flag(f.start->Enabled())}};
}

// The component of that name among the form's, or nullptr.
TComponent* component(const TForm& form, const QString& name)
{
    for (TComponent* c : form.Components())
        if (QString::fromStdString(c->Name()) == name)
            return c;
    // set() and fire() need no null check of their own: dynamic_cast of a null pointer gives null,
    // so an unknown name ends in their QFAIL.
    return nullptr;
}

// "key=value;key=value" into a State.
State parse(const QString& changes)
{
    State s;
    // Skipping empty parts makes "" an empty State, which is how a data row says that nothing
    // changes.
    for (const QString& pair : changes.split(';', Qt::SkipEmptyParts)) {
        // The split is at the first '=', and nothing is trimmed: "speed1=" sets an empty text and
        // "fejl=5 " keeps its blank, which the failure rows depend on.
        const int eq = pair.indexOf('=');
        s.insert(pair.left(eq), pair.mid(eq + 1));
    }
    return s;
}

} // namespace

// Drives the form by its own events and compares snapshots of it. A test sets fields through
// set(), sends events through tick(), fire() or a mouse click, then checks the state and the
// collected errors. Each test function, and each data row, starts from a newly shown form that has
// been activated but not started.
class TestRules : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first init() shows a window.
    void initTestCase() { Application->Initialize(); }
    void init();
    void cleanup();

    void activationFillsTheCounters();
    void noTickBeforeActivation();
    void startBeginsAGame();
    void clockCountsTicks();
    void tick_data();
    void tick();
    void hit_data();
    void hit();
    void failurePoints_data();
    void failurePoints();
    void gameOverCheck_data();
    void gameOverCheck();
    void wholeGame();
    void noHitScoresZero();
    void faultsJumpingPastFiveEndTheGame();
    void clickAfterGameOver();
    void newInTheMiddleOfAGame();
    void newAfterAGame();
    void typedSpeedMovesHiddenPlanet();
    void exitClosesTheWindow();

private:
    // Sets fields and properties from "key=value;…": a field's name sets its text,
    // "Image1.Top" a control's top, "Timer2.Interval" a timer's interval.
    void set(const QString& settings);
    // Shares its name with the slot tick(), but it takes an argument and is not declared as a
    // slot, so Qt Test does not run it as a test.
    void tick(TTimer* timer, int times = 1);
    // The event the named component sends: a timer's tick, a click on a control.
    void fire(const QString& sender);
    // From the state `before` sets, the sender's event changes exactly what `after` lists
    // and reports exactly `errors`.
    void expectChange(const QString& before, const QString& sender, const QString& after,
                      const QStringList& errors = {});

    std::unique_ptr<TForm1> form_;
    // Lives as long as the test object, across the tests, so init() has to empty it.
    CollectedErrors errors_;
};

// The errors are cleared before the window is made, so a read that fails during activation is
// still there for the test to find.
void TestRules::init()
{
    errors_.clear();
    form_ = shownGameWindow();
    QVERIFY(form_);
}

// Without this, init() would show the next window while the old one still exists, since the
// assignment there destroys the old form only after the new one is made.
void TestRules::cleanup()
{
    form_.reset();
}

// The settings are applied in the sorted order of their keys, not as written, because State is a
// QMap; of a key given twice the last value counts. A row must not rely on one setting being made
// before another.
void TestRules::set(const QString& settings)
{
    const State s = parse(settings);
    for (auto it = s.begin(); it != s.end(); ++it) {
        // Empty for a plain name such as "tid", "Top" for "Image1.Top".
        const QString property = it.key().section('.', 1);
        TComponent* c = component(*form_, it.key().section('.', 0, 0));
        auto* field = dynamic_cast<TEdit*>(c);
        auto* control = dynamic_cast<TControl*>(c);
        auto* timer = dynamic_cast<TTimer*>(c);
        // The empty property is what tells a field's text apart from a property of the component.
        if (field && property.isEmpty())
            field->SetText(it.value().toStdString());
        else if (control && property == "Top")
            control->SetTop(it.value().toInt());
        else if (timer && property == "Interval")
            timer->SetInterval(it.value().toInt());
        else
            QFAIL(qPrintable("unknown setting " + it.key()));
    }
}

// Sends the ticks directly, without waiting for real time to pass. A stopped timer still delivers
// nothing, so a test must have the timer enabled for its ticks to count.
void TestRules::tick(TTimer* timer, int times)
{
    for (int i = 0; i < times; ++i)
        timer->Timer();
}

// Click() needs neither a mouse nor a visible control: the hit rows use it on objects that are
// still hidden.
void TestRules::fire(const QString& sender)
{
    TComponent* c = component(*form_, sender);
    if (auto* timer = dynamic_cast<TTimer*>(c))
        timer->Timer();
    else if (auto* control = dynamic_cast<TControl*>(c))
        control->Click();
    else
        QFAIL(qPrintable("no timer or control " + sender));
}

// The comparison covers the whole snapshot, so a change that `after` leaves out fails the test
// just as a wrong value does.
void TestRules::expectChange(const QString& before, const QString& sender, const QString& after,
                             const QStringList& errors)
{
    set(before);
    // QFAIL inside set() or fire() returns from that function alone, so the failure has to be
    // asked for here to stop the test.
    if (QTest::currentTestFailed())
        return;
    // Taken after the settings and before the event, so that what `before` set counts as
    // unchanged.
    State expected = state(*form_);
    // Replaces the entries that are listed and keeps the others. A misspelt key would add an entry
    // that the real state lacks, and the comparison would fail.
    expected.insert(parse(after));
    fire(sender);
    if (QTest::currentTestFailed())
        return;
    // Errors come first: an unexpected failed read is then shown by its own text rather than by
    // the state it left.
    QCOMPARE(errors_.messages(), errors);
    QCOMPARE(state(*form_), expected);
}

void TestRules::activationFillsTheCounters()
{
    const State s = state(*form_);
    for (const char* field : {"tid", "point", "fejl", "speed1", "speed2", "speed3", "fartplus"})
        QCOMPARE(s[field], QString("0"));
    QCOMPARE(s["Image1.Top"], QString("0"));
    QCOMPARE(s["Image2.Top"], QString("0"));
    QCOMPARE(s["Image1.Visible"], QString("off"));
    QCOMPARE(s["Image2.Visible"], QString("off"));
    QCOMPARE(s["Timer1"], QString("off 1000"));
    QCOMPARE(s["Timer2"], QString("off 100"));
    QCOMPARE(s["Timer3"], QString("off 100"));
    // The planet's timer already runs before Start; the planet stands still because its speed is
    // 0.
    QCOMPARE(s["Timer4"], QString("on 150"));
    QCOMPARE(s["Label1"], QString("Score: 0"));
    QCOMPARE(s["start"], QString("on"));

    // Activation comes once: a second activation of the same form changes nothing.
    set("tid=9");
    // Were the counters filled again, the 9 would go back to 0.
    form_->Activate();
    QCOMPARE(form_->tid->Text(), std::string("9"));
    QVERIFY(errors_.isEmpty());
}

// The speed box is still empty here, so a planet tick that reached its rule would fail to read it
// and report an error. No error and no movement show that the tick was held back.
void TestRules::noTickBeforeActivation()
{
    TForm1 unshown(nullptr);
    QCOMPARE(unshown.speed2->Text(), std::string());
    unshown.Timer4->Timer();
    unshown.Timer4->Timer();
    QCOMPARE(unshown.Image2->Top(), 0);
    QVERIFY(errors_.isEmpty());
}

void TestRules::startBeginsAGame()
{
    set("tid=3;point=2;fejl=1;fartplus=6;Image1.Top=40;Timer2.Interval=130");
    // Start keeps the old time, hits, faults, cap raise, position and interval: they stay in the
    // snapshot, and only the entries inserted below may differ.
    State expected = state(*form_);
    form_->start->Click();
    expected.insert(parse("speed1=8;speed2=4;Timer1=on 1000;Timer2=on 130;Timer3=on 100;"
                          "Image1.Visible=on;Image2.Visible=on;start=off"));
    QCOMPARE(state(*form_), expected);
    QVERIFY(!form_->start->Focused());
}

void TestRules::clockCountsTicks()
{
    form_->start->Click();
    tick(form_->Timer1, 7);
    QCOMPARE(form_->tid->Text(), std::string("7"));
    set("tid=2147483647");
    // 2147483647 + 1 wraps to the lowest 32-bit number, and the clock goes on without an error.
    tick(form_->Timer1);
    QCOMPARE(form_->tid->Text(), std::string("-2147483648"));
}

// A fall adds the speed to the top, and a top of 325 or more is a miss. The cap is 50 plus
// fartplus; a speed at or above it resets to 4 and raises fartplus by 3. A miss also adds 15 ms to
// the interval and one fault.
void TestRules::tick_data()
{
    // clang-format off
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    // The asteroid: misses add 4 to its speed, resets go to 100 ms, it restarts at -25.
    QTest::newRow("asteroid moves by its speed") << "Timer2" << "speed1=8;Image1.Top=100" << "Image1.Top=108";
    QTest::newRow("asteroid at 324 is no miss") << "Timer2" << "speed1=8;Image1.Top=316" << "Image1.Top=324";
    QTest::newRow("asteroid at 325 misses")
        << "Timer2" << "speed1=8;Image1.Top=317;fejl=2"
        << "Image1.Top=-25;speed1=12;fejl=3;Timer2=on 115";
    // The cap is 50 + 0, so 50 already reaches it. The object still moves by the 50 read at the
    // start of the tick, not by the new 4.
    QTest::newRow("asteroid at the cap resets")
        << "Timer2" << "speed1=50;Image1.Top=0;Timer2.Interval=180"
        << "Image1.Top=50;speed1=4;Timer2=on 100;fartplus=3";
    // The cap is 50 + 3 = 53, one more than the speed.
    QTest::newRow("asteroid below the cap")
        << "Timer2" << "speed1=52;fartplus=3;Image1.Top=0" << "Image1.Top=52";
    // The cap is 56, so 60 resets, and 300 + 60 = 360 is a miss as well. The miss adds 4 to the
    // speed read at the start, giving 64 and not 8, while its 15 ms are added to the reset
    // interval, giving 115.
    QTest::newRow("asteroid cap reset and miss in one tick")
        << "Timer2" << "speed1=60;fartplus=6;Image1.Top=300;Timer2.Interval=180"
        << "Image1.Top=-25;speed1=64;Timer2=on 115;fartplus=9;fejl=1";
    QTest::newRow("asteroid speed 0 stays") << "Timer2" << "Image1.Top=7" << "";
    QTest::newRow("asteroid negative speed rises") << "Timer2" << "speed1=-5;Image1.Top=7" << "Image1.Top=2";
    // 1 + 2147483647 wraps to a negative top, which is no miss. The cap wraps below zero too, so
    // the speed counts as having reached it.
    QTest::newRow("asteroid top wraps at the 32-bit end, and so does the cap")
        << "Timer2" << "speed1=2147483647;fartplus=2147483647;Image1.Top=1"
        << "Image1.Top=-2147483648;speed1=4;Timer2=on 100;fartplus=-2147483646";
    // 50 + 2147483600 passes the 32-bit end and becomes -2147483646, so even a speed of 8 is above
    // the cap.
    QTest::newRow("asteroid cap wraps: a huge fartplus resets any speed")
        << "Timer2" << "speed1=8;fartplus=2147483600;Image1.Top=0"
        << "speed1=4;Timer2=on 100;fartplus=2147483603;Image1.Top=8";
    // The top reaches 2147483647 without wrapping, so it is a miss, and the speed plus 4 wraps to
    // -2147483645.
    QTest::newRow("asteroid huge speed misses and wraps")
        << "Timer2" << "speed1=2147483647;fartplus=2147483647;Image1.Top=0"
        << "Image1.Top=-25;speed1=-2147483645;Timer2=on 115;fartplus=-2147483646;fejl=1";

    // The planet: misses add 5, resets go to 200 ms, it restarts at -10.
    QTest::newRow("planet moves by its speed") << "Timer4" << "speed2=4;Image2.Top=10" << "Image2.Top=14";
    QTest::newRow("planet at 324 is no miss") << "Timer4" << "speed2=4;Image2.Top=320" << "Image2.Top=324";
    QTest::newRow("planet at 325 misses")
        << "Timer4" << "speed2=4;Image2.Top=321" << "Image2.Top=-10;speed2=9;fejl=1;Timer4=on 165";
    // Here the speed equals the raised cap, 50 + 3.
    QTest::newRow("planet at the cap resets")
        << "Timer4" << "speed2=53;fartplus=3;Image2.Top=0"
        << "Image2.Top=53;speed2=4;Timer4=on 200;fartplus=6";
    // 290 + 50 = 340 is a miss in the tick that also resets: the speed becomes 50 + 5 and the
    // interval 200 + 15.
    QTest::newRow("planet cap reset and miss in one tick")
        << "Timer4" << "speed2=50;Image2.Top=290"
        << "Image2.Top=-10;speed2=55;Timer4=on 215;fartplus=3;fejl=1";
    // clang-format on
}

void TestRules::tick()
{
    QFETCH(QString, sender);
    QFETCH(QString, before);
    QFETCH(QString, after);
    // Both objects' timers running, as in a game.
    form_->Timer2->SetEnabled(true);
    expectChange(before, sender, after);
}

// A hit adds 1 to the hits, 5 to the object's speed and 5 ms to its timer's interval, then puts
// the object back at its start.
void TestRules::hit_data()
{
    // clang-format off
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("asteroid")
        << "Image1" << "speed1=8;point=2;Image1.Top=200;Timer2.Interval=115"
        << "point=3;speed1=13;Timer2=on 120;Image1.Top=-25";
    QTest::newRow("planet")
        << "Image2" << "speed2=4;Image2.Top=120" << "point=1;speed2=9;Timer4=on 155;Image2.Top=-10";
    // 2147483645 + 5 wraps to -2147483646, with no error.
    QTest::newRow("planet with wrapping speed")
        << "Image2" << "speed2=2147483645" << "point=1;speed2=-2147483646;Timer4=on 155;Image2.Top=-10";
    // clang-format on
}

void TestRules::hit()
{
    QFETCH(QString, sender);
    QFETCH(QString, before);
    QFETCH(QString, after);
    // Makes the interval show as "on 120" in the expected state; a hit itself does not need the
    // timer, as clickAfterGameOver() shows.
    form_->Timer2->SetEnabled(true);
    expectChange(before, sender, after);
}

// Each row breaks one read and lists what was already written by then, which pins down the order
// of reads and writes in a rule. Moving a read in a handler changes these rows.
void TestRules::failurePoints_data()
{
    // clang-format off
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("after");

    QTest::newRow("clock, bad time")
        << "Timer1" << "tid=x" << "'x' is not a valid integer value" << "";
    QTest::newRow("asteroid tick, empty speed")
        << "Timer2" << "speed1=" << "'' is not a valid integer value" << "";
    // The cap is read before anything is written, so the asteroid does not move.
    QTest::newRow("asteroid tick, bad cap")
        << "Timer2" << "speed1=60;fartplus=a" << "'a' is not a valid integer value" << "";
    // The faults are read after the move, even when there is no miss, so the new top stays.
    QTest::newRow("asteroid tick, bad faults: still moves")
        << "Timer2" << "speed1=8;fejl=q" << "'q' is not a valid integer value" << "Image1.Top=8";
    // 320 + 8 = 328 is a miss. The speed and interval are raised before the faults are read, and
    // the return to -25 comes after, so it is never reached.
    QTest::newRow("asteroid tick, bad faults on a miss: stays on the ground")
        << "Timer2" << "speed1=8;Image1.Top=320;fejl=q" << "'q' is not a valid integer value"
        << "Image1.Top=328;speed1=12;Timer2=on 115";
    // The reset and the move are done before the trailing blank makes the faults unreadable.
    QTest::newRow("planet tick, cap reset then bad faults")
        << "Timer4" << "speed2=50;fejl=5 " << "'5 ' is not a valid integer value"
        << "speed2=4;Timer4=on 200;fartplus=3;Image2.Top=50";
    QTest::newRow("asteroid hit, bad hits")
        << "Image1" << "point=-" << "'-' is not a valid integer value" << "";
    // The hit is counted before the speed is read, so the point stays while the speed, interval
    // and position do not change.
    QTest::newRow("asteroid hit, bad speed")
        << "Image1" << "speed1=$" << "'$' is not a valid integer value" << "point=1";
    QTest::newRow("planet hit, bad speed")
        << "Image2" << "speed2=4.5" << "'4.5' is not a valid integer value" << "point=1";
    // The five faults are needed to get as far as reading the hits. When that read fails, the
    // timers keep running and the score is not written.
    QTest::newRow("check, bad hits")
        << "Timer3" << "point=z;fejl=5" << "'z' is not a valid integer value" << "";
    QTest::newRow("check, bad time")
        << "Timer3" << "tid=z;fejl=5" << "'z' is not a valid integer value" << "";
    // The hits are read before the time, and the first failure ends the handler, so one error is
    // reported and not two.
    QTest::newRow("check, bad hits and bad time: the hits are told")
        << "Timer3" << "point=z;tid=y;fejl=5" << "'z' is not a valid integer value" << "";
    // clang-format on
}

void TestRules::failurePoints()
{
    QFETCH(QString, sender);
    QFETCH(QString, before);
    QFETCH(QString, error);
    QFETCH(QString, after);
    // Timers 1 to 3 are off until Start, and their ticks would not be delivered.
    for (TTimer* t : {form_->Timer1, form_->Timer2, form_->Timer3, form_->Timer4})
        t->SetEnabled(true);
    expectChange(before, sender, after, {error});
}

void TestRules::gameOverCheck_data()
{
    // clang-format off
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    // The scores expected in these tests fit the time plus twice the hits, here 3 + 2 * 1 = 5, and
    // 0 when there are no hits.
    const QString over = "Label1=Score: 5;Timer1=off 1000;Timer2=off 100;Timer3=off 100;Timer4=off 150";
    QTest::newRow("five faults: over") << "fejl=5;point=1;tid=3" << over;
    QTest::newRow("a letter in the faults: not over") << "fejl=q;point=1;tid=3" << "";
    QTest::newRow("an empty faults box: not over") << "fejl=;point=1;tid=3" << "";
    QTest::newRow("five and a blank: not over") << "fejl=5 ;point=1;tid=3" << "";
    // clang-format on
}

// The check reads the faults box without complaint: only a number of five or more ends the
// game, and any other text in it is no report and no end.
void TestRules::gameOverCheck()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    for (TTimer* t : {form_->Timer1, form_->Timer2, form_->Timer3, form_->Timer4})
        t->SetEnabled(true);
    // No errors are listed, so a report about the unreadable faults would fail the row.
    expectChange(before, "Timer3", after);
}

void TestRules::wholeGame()
{
    TForm1& f = *form_;
    f.start->Click();
    QCOMPARE(f.Image1->Visible(), true);

    // Forty seconds of play, three hits by mouse, the objects left to fall five times.
    tick(f.Timer1, 40);
    // These hits go through the mouse, unlike those of hit(), so the objects must be visible,
    // which Start has seen to.
    clickOn(f.Image1, QPoint(30, 30));
    clickOn(f.Image2, QPoint(40, 40));
    clickOn(f.Image1, QPoint(10, 60));
    QCOMPARE(f.point->Text(), std::string("3"));
    QCOMPARE(f.Image1->Top(), -25);
    QCOMPARE(f.Image2->Top(), -10);

    // A check after every step, so the faults stop at exactly five.
    for (int steps = 0; f.Timer3->Enabled() && steps < 10000; ++steps) {
        // The score must not be written before the game is over.
        QCOMPARE(f.Label1->Caption(), std::string("Score: 0"));
        tick(f.Timer2);
        // With one check after both falls, two misses in a step could take the faults from 4 to 6.
        tick(f.Timer3);
        tick(f.Timer4);
        tick(f.Timer3);
    }
    QCOMPARE(f.fejl->Text(), std::string("5"));
    // 40 ticks of the clock plus 2 * 3 hits; the clock is not ticked in the loop.
    QCOMPARE(f.Label1->Caption(), std::string("Score: 46"));
    for (TTimer* t : {f.Timer1, f.Timer2, f.Timer3, f.Timer4})
        QVERIFY(!t->Enabled() && !t->Running());
    QVERIFY(f.Image1->Visible() && f.Image2->Visible());
    QVERIFY(!f.start->Enabled());

    // Over: stopped timers deliver nothing.
    const State over = state(f);
    tick(f.Timer1);
    tick(f.Timer2);
    tick(f.Timer4);
    QCOMPARE(state(f), over);
    QVERIFY(errors_.isEmpty());
}

void TestRules::noHitScoresZero()
{
    form_->start->Click();
    set("tid=40;fejl=4");
    // Four faults do not end the game.
    tick(form_->Timer3);
    QVERIFY(form_->Timer3->Enabled());
    set("fejl=5");
    tick(form_->Timer3);
    QCOMPARE(form_->Label1->Caption(), std::string("Score: 0"));
    QVERIFY(!form_->Timer3->Enabled());
}

void TestRules::faultsJumpingPastFiveEndTheGame()
{
    TForm1& f = *form_;
    f.start->Click();
    set("fejl=4;point=1;tid=10;Image1.Top=320;Image2.Top=322");
    // 320 + 8 and 322 + 4 are both past 325, and no check runs between the two misses. The check
    // has to accept more than five, or this game would go on for ever.
    tick(f.Timer2);
    tick(f.Timer4);
    QCOMPARE(f.fejl->Text(), std::string("6"));
    tick(f.Timer3);
    QCOMPARE(f.Label1->Caption(), std::string("Score: 12"));
    for (TTimer* t : {f.Timer1, f.Timer2, f.Timer3, f.Timer4})
        QVERIFY(!t->Enabled());
}

void TestRules::clickAfterGameOver()
{
    TForm1& f = *form_;
    f.start->Click();
    set("fejl=5;point=3;tid=40;Image1.Top=200");
    tick(f.Timer3);
    QCOMPARE(f.Label1->Caption(), std::string("Score: 46"));
    // The object is still visible and takes the hit, but the score stays as it was, because the
    // check that would write it is stopped.
    clickOn(f.Image1, QPoint(5, 5));
    QCOMPARE(f.point->Text(), std::string("4"));
    QCOMPARE(f.speed1->Text(), std::string("13"));
    QCOMPARE(f.Timer2->Interval(), 105);
    QVERIFY(!f.Timer2->Enabled());
    QCOMPARE(f.Image1->Top(), -25);
    QCOMPARE(f.Label1->Caption(), std::string("Score: 46"));
}

void TestRules::newInTheMiddleOfAGame()
{
    TForm1& f = *form_;
    f.start->Click();
    set("speed1=20;speed3=7;fartplus=3;tid=12;point=2;fejl=1;Image1.Top=100;Image2.Top=50;"
        "Timer2.Interval=125;Timer4.Interval=170");
    f.New1->Click();
    // Built by parse() alone, not laid over a snapshot, so it must list every key that state()
    // returns; a key added there needs an entry here.
    State expected = parse("tid=0;point=0;fejl=0;speed1=0;speed2=0;speed3=7;fartplus=0;Image1.Top=-25;"
                           "Image2.Top=-10;Image1.Visible=off;Image2.Visible=off;Timer1=on 1000;"
                           "Timer2=on 125;Timer3=on 100;Timer4=on 170;Label1=Score: 0;start=on");
    QCOMPARE(state(f), expected);

    // The clock runs on while the hidden objects stand still.
    tick(f.Timer1, 3);
    // These ticks are delivered, but New has set both speeds to 0.
    tick(f.Timer2, 5);
    tick(f.Timer4, 5);
    tick(f.Timer3, 5);
    QCOMPARE(f.tid->Text(), std::string("3"));
    QCOMPARE(f.Image1->Top(), -25);
    QCOMPARE(f.Image2->Top(), -10);

    // Start again: the speeds return, the clock is not reset, the intervals stay.
    f.start->Click();
    tick(f.Timer2);
    // -25 + 8, the speed that Start has written again.
    QCOMPARE(f.Image1->Top(), -17);
    QCOMPARE(f.tid->Text(), std::string("3"));
    QCOMPARE(f.Timer2->Interval(), 125);
}

void TestRules::newAfterAGame()
{
    TForm1& f = *form_;
    f.start->Click();
    set("fejl=5;point=1;tid=8");
    tick(f.Timer3);
    f.New1->Click();
    QCOMPARE(f.Label1->Caption(), std::string("Score: 0"));
    QVERIFY(f.start->Enabled());
    // New leaves the timers as it finds them: running in the middle of a game, stopped after one.
    for (TTimer* t : {f.Timer1, f.Timer2, f.Timer3, f.Timer4})
        QVERIFY(!t->Enabled());
    tick(f.Timer1);
    QCOMPARE(f.tid->Text(), std::string("0"));
    f.start->Click();
    tick(f.Timer1);
    QCOMPARE(f.tid->Text(), std::string("1"));
}

void TestRules::typedSpeedMovesHiddenPlanet()
{
    TForm1& f = *form_;
    set("speed2=40;Image2.Top=0");
    // 8 * 40 = 320, still short of a miss; the ninth tick reaches 360 and counts a fault although
    // the planet is hidden and no game has begun.
    tick(f.Timer4, 8);
    QCOMPARE(f.Image2->Top(), 320);
    tick(f.Timer4);
    QCOMPARE(f.fejl->Text(), std::string("1"));
    QVERIFY(!f.Image2->Visible());
    set("speed3=abc");
    // The planet's fall does not read speed3, so letters in it cause no error.
    tick(f.Timer4);
    QVERIFY(errors_.isEmpty());
}

void TestRules::exitClosesTheWindow()
{
    form_->Exit1->Click();
    // The form object outlives its closed window, so its handle can still be asked.
    QVERIFY(!form_->Handle()->isVisible());
}

// The class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// after it.
QTEST_MAIN(TestRules)
#include "tst_rules.moc"
