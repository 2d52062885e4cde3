// A seeded random player: ticks of every timer, presses, releases and double-clicks on and
// off the objects, Start, F2, Tab, keys and pasted texts in any order, through the
// platform's own event paths, with the game's invariants checked after every event:
// the fields the rules write hold plain decimal integers; faults never go down but through
// New; a game over stops all four timers; an error is reported exactly when a read fails.
// KRELLUM_SEED=<n> replays one seed; KRELLUM_EVENTS=<n> sets the events a seed plays.
#include "Unit1.h"
#include "collected_errors.h"
#include "game_window.h"
#include "reference_strtoint.h"
#include "vcl/TApplication.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QRandomGenerator>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <random>

namespace {

// Plain decimal, as IntToStr writes it: what the reference reads and writes back unchanged.
bool isDecimal(const std::string& text)
{
    const auto value = referenceStrToInt(text);
    if (!value)
        return false;
    char decimal[16];
    std::snprintf(decimal, sizeof decimal, "%d", static_cast<int>(*value));
    return text == decimal;
}

bool readable(const std::string& text)
{
    return referenceStrToInt(text).has_value();
}

std::string readError(const std::string& text)
{
    return "'" + text + "' is not a valid integer value";
}

// clang-format off
const std::vector<std::string> kPastes = {
    "2147483647", "-2147483648", "$7FFFFFFF", "$80000000", "$FFFFFFFF", "0x10", "X1f", "  42", "42 ",
    "-", "+", "+7", "-$1", "$", "0x", "12a", "", "999999999999",
    std::string(5000, '9'), std::string(300, ' '), "x123456789", "0000000000000000000001", "-0", "\t5",
};

enum class Event {
    Tick1, Tick2, Tick3, Tick4, Press, Release, DoubleClick, Start, New, Tab, BackTab, Key, Paste, Erase
};
// clang-format on

// The column of the window a pointer is in: the objects fall in lanes that do not overlap.
enum class Lane { None, Asteroid, Planet };

// What the checks after an event compare with: the fields and timers as they were before it.
struct Snapshot {
    std::string tid, point, fejl, speed1, speed2, fartplus;
    int32_t faults = 0;
    bool timer2On = false, timer3On = false, timer4On = false;

    explicit Snapshot(const TForm1& f)
        : tid(f.tid->Text()), point(f.point->Text()), fejl(f.fejl->Text()), speed1(f.speed1->Text()),
          speed2(f.speed2->Text()), fartplus(f.fartplus->Text()), faults(referenceStrToInt(fejl).value_or(0)),
          timer2On(f.Timer2->Enabled()), timer3On(f.Timer3->Enabled()), timer4On(f.Timer4->Enabled())
    {
    }
};

} // namespace

class TestRandomPlayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Application->Initialize(); }
    void play_data();
    void play();

private:
    void playOne(Event event);
    void check(Event event, const Snapshot& before);
    QPoint pointFor(bool onObject);

    std::mt19937 rng_;
    std::unique_ptr<TForm1> form_;
    CollectedErrors errors_;
    // What the event aimed at.
    Lane aimedLane_ = Lane::None;
    bool typingIntoAField_ = false;
    QString trace_;
    // What the play came to, printed so that a seed that exercises little shows.
    struct {
        int hits = 0, faults = 0, gamesOver = 0, errors = 0, typed = 0, news = 0;
    } seen_;
};

void TestRandomPlayer::play_data()
{
    // clang-format off
    QTest::addColumn<quint32>("seed");
    if (qEnvironmentVariableIsSet("KRELLUM_SEED")) {
        QTest::newRow("chosen") << quint32(qEnvironmentVariableIntValue("KRELLUM_SEED"));
        return;
    }
    for (quint32 seed : {1u, 2u, 3u, 20261222u})
        QTest::newRow(qPrintable(QString("seed %1").arg(seed))) << seed;
    const quint32 fresh = QRandomGenerator::global()->generate();
    QTest::newRow(qPrintable(QString("fresh seed %1").arg(fresh))) << fresh;
    // clang-format on
}

QPoint TestRandomPlayer::pointFor(bool onObject)
{
    QPoint client;
    if (onObject) {
        TImage* object = rng_() % 2 ? form_->Image2 : form_->Image1;
        const int top = std::clamp(object->Top(), -200, 600);
        client = QPoint(object->Left() + int(rng_() % 75), top + int(rng_() % 75));
    } else {
        client = QPoint(int(rng_() % 285), int(rng_() % 425));
    }
    client.setY(std::clamp(client.y(), 0, 424));
    // The lanes do not overlap: the x of the pointer names the object it may hit.
    if (client.x() >= 95 && client.x() < 170)
        aimedLane_ = Lane::Asteroid;
    else if (client.x() >= 195 && client.x() < 270)
        aimedLane_ = Lane::Planet;
    else
        aimedLane_ = Lane::None;
    return form_->ClientHandle()->mapTo(form_->Handle(), client);
}

void TestRandomPlayer::play()
{
    QFETCH(quint32, seed);
    const int events =
        qEnvironmentVariableIsSet("KRELLUM_EVENTS") ? qEnvironmentVariableIntValue("KRELLUM_EVENTS") : 10000;
    qInfo("seed %u, %d events (replay: KRELLUM_SEED=%u)", seed, events, seed);
    rng_.seed(seed);
    seen_ = {};

    errors_.clear();
    form_ = shownGameWindow();
    QVERIFY(form_);

    const std::vector<std::pair<Event, int>> weights = {
        {Event::Tick1, 10}, {Event::Tick2, 60},   {Event::Tick3, 20},      {Event::Tick4, 60},
        {Event::Press, 10}, {Event::Release, 10}, {Event::DoubleClick, 4}, {Event::Start, 6},
        {Event::New, 1},    {Event::Tab, 6},      {Event::BackTab, 2},     {Event::Key, 12},
        {Event::Paste, 4},  {Event::Erase, 3}};
    std::vector<int> cumulative;
    int total = 0;
    for (const auto& [event, weight] : weights)
        cumulative.push_back(total += weight);

    for (int i = 0; i < events; ++i) {
        const int roll = int(rng_() % unsigned(total));
        const Event event =
            weights[std::upper_bound(cumulative.begin(), cumulative.end(), roll) - cumulative.begin()].first;
        trace_ = QString("seed %1, event %2 (kind %3)").arg(seed).arg(i).arg(int(event));
        playOne(event);
        if (QTest::currentTestFailed())
            break;
    }
    qInfo("%d hits, %d faults, %d games over, %d errors reported, %d edits typed into, %d New", seen_.hits,
          seen_.faults, seen_.gamesOver, seen_.errors, seen_.typed, seen_.news);
    // The fixed seeds are known to reach hits, games over, bad reads and typing; should a
    // change make them stop, they would test little.
    if (QByteArray(QTest::currentDataTag()).startsWith("seed"))
        QVERIFY(seen_.hits > 0 && seen_.gamesOver > 0 && seen_.errors > 0 && seen_.typed > 0);
    form_.reset();
}

void TestRandomPlayer::playOne(Event event)
{
    TForm1& f = *form_;
    const Snapshot before(f);
    typingIntoAField_ = false;
    errors_.clear();

    QWindow* window = f.Handle()->windowHandle();
    auto* focusedEdit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    switch (event) {
    case Event::Tick1:
        f.Timer1->Timer();
        break;
    case Event::Tick2:
        f.Timer2->Timer();
        break;
    case Event::Tick3:
        f.Timer3->Timer();
        break;
    case Event::Tick4:
        f.Timer4->Timer();
        break;
    case Event::Press:
        QTest::mousePress(window, Qt::LeftButton, {}, pointFor(rng_() % 4 != 0));
        break;
    case Event::Release:
        QTest::mouseRelease(window, Qt::LeftButton, {}, pointFor(rng_() % 4 != 0));
        break;
    case Event::DoubleClick:
        QTest::mouseDClick(window, Qt::LeftButton, {}, pointFor(rng_() % 4 != 0));
        break;
    case Event::Start:
        aimedLane_ = Lane::None;
        QTest::mouseClick(window, Qt::LeftButton, {}, f.ClientHandle()->mapTo(f.Handle(), QPoint(40, 22)));
        break;
    case Event::New:
        QTest::keyClick(window, Qt::Key_F2);
        break;
    case Event::Tab:
        QTest::keyClick(window, Qt::Key_Tab);
        break;
    case Event::BackTab:
        QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        break;
    case Event::Key: {
        static const char keys[] = "01234567890123456789abfxX$+- ";
        typingIntoAField_ = focusedEdit != nullptr;
        QTest::keyClick(window, keys[rng_() % (sizeof keys - 1)]);
        break;
    }
    case Event::Paste: {
        std::string text = kPastes[rng_() % kPastes.size()];
        if (rng_() % 3 == 0)
            text = std::to_string(int32_t(rng_()));
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
        typingIntoAField_ = focusedEdit != nullptr;
        QTest::keySequence(window, QKeySequence::Paste);
        break;
    }
    case Event::Erase:
        typingIntoAField_ = focusedEdit != nullptr;
        QTest::keyClick(window, rng_() % 2 ? Qt::Key_Backspace : Qt::Key_Delete);
        break;
    }
    check(event, before);
}

void TestRandomPlayer::check(Event event, const Snapshot& before)
{
    TForm1& f = *form_;
    const QStringList& errors = errors_.messages();
    const QByteArray where = trace_.toUtf8();
    const auto shown = [&](const TEdit* field) {
        return where + ": " + field->Name().c_str() + " = " + field->Text().c_str();
    };

    // The clock, the hits and the faults are only ever written by the rules.
    for (const TEdit* field : {f.tid, f.point, f.fejl})
        QVERIFY2(isDecimal(field->Text()), shown(field));
    // A field the player cannot be typing into now changed only by a rule's write.
    const std::pair<const TEdit*, const std::string&> typable[] = {
        {f.speed1, before.speed1}, {f.speed2, before.speed2}, {f.fartplus, before.fartplus}};
    for (const auto& [field, was] : typable) {
        const bool changed = field->Text() != was;
        const bool typedInto = typingIntoAField_ && QApplication::focusWidget() == field->Handle();
        if (changed && !typedInto)
            QVERIFY2(isDecimal(field->Text()), shown(field));
    }

    const int32_t faults = *referenceStrToInt(f.fejl->Text());
    seen_.hits += f.point->Text() != before.point && event != Event::New;
    seen_.faults += faults > before.faults;
    seen_.errors += int(errors.size());
    seen_.news += event == Event::New;
    for (const auto& [field, was] : typable)
        seen_.typed += typingIntoAField_ && field->Text() != was;
    if (event == Event::New)
        QVERIFY2(faults == 0, where);
    else
        QVERIFY2(faults >= before.faults, where + ": faults went down");

    if (event == Event::Tick3 && before.timer3On && faults >= 5) {
        QVERIFY2(!f.Timer1->Enabled() && !f.Timer2->Enabled() && !f.Timer3->Enabled() && !f.Timer4->Enabled(),
                 where + ": game over left a timer running");
        ++seen_.gamesOver;
    }

    // Which reads the event's handler makes, in its order, from the texts before it: a
    // fall reads the speed, the raise of the cap and the faults; a hit, which first counts
    // itself, reads the hits and the speed. The clock and the check read only fields the
    // rules wrote.
    std::vector<std::string> reads;
    if (event == Event::Tick2 && before.timer2On)
        reads = {before.speed1, before.fartplus, before.fejl};
    if (event == Event::Tick4 && before.timer4On)
        reads = {before.speed2, before.fartplus, before.fejl};
    const bool hit = f.point->Text() != before.point;
    if ((event == Event::Press || event == Event::Release || event == Event::DoubleClick) && hit)
        reads = {before.point, aimedLane_ == Lane::Planet ? before.speed2 : before.speed1};

    QStringList expected;
    for (const std::string& text : reads)
        if (!readable(text)) {
            expected << QString::fromStdString(readError(text));
            break;
        }
    QVERIFY2(errors == expected, where + ": reported " + QByteArray::number(qsizetype(errors.size())) +
                                     " errors, expected " + QByteArray::number(qsizetype(expected.size())));
}

QTEST_MAIN(TestRandomPlayer)
#include "tst_random_player.moc"
