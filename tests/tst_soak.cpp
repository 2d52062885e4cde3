// Long play: a million ticks and clicks over many games, the window painting as it goes,
// and the memory it holds at the end no more than after its first thousand events.
// KRELLUM_SOAK_EVENTS=<n> sets the events played.
#include "Unit1.h"
#include "collected_errors.h"
#include "game_window.h"
#include "vcl/TApplication.h"

#include <QMainWindow>
#include <QTimer>
#include <QtTest>

#include <fstream>
#include <memory>
#include <random>

namespace {

// Resident memory of this process in kB.
long residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        long kb = 0;
        if (key == "VmRSS:" && status >> kb)
            return kb;
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

} // namespace

class TestSoak : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Application->Initialize(); }
    void longPlay();
};

void TestSoak::longPlay()
{
    const long events = qEnvironmentVariableIsSet("KRELLUM_SOAK_EVENTS")
                            ? qEnvironmentVariableIntValue("KRELLUM_SOAK_EVENTS")
                            : 1000000;
    const CollectedErrors errors;
    const auto form = shownGameWindow();
    QVERIFY(form);
    TForm1& f = *form;

    std::mt19937 rng(7);
    long games = 0, hits = 0, rssAfterWarmUp = 0, peak = 0;
    f.start->Click();
    for (long i = 0; i < events; ++i) {
        switch (rng() % 16) {
            // clang-format off
        case 0: f.Timer1->Timer(); break;
        case 1: case 2: case 3: case 4: case 5: f.Timer2->Timer(); break;
        case 6: case 7: case 8: case 9: case 10: f.Timer4->Timer(); break;
        case 11: case 12: f.Timer3->Timer(); break;
            // clang-format on
        case 13:
            // A click lands only on an object in view.
            if (f.Image1->Visible() && f.Image1->Top() > -75 && f.Image1->Top() < 425) {
                f.Image1->Click();
                ++hits;
            }
            break;
        case 14:
            if (f.Image2->Visible() && f.Image2->Top() > -75 && f.Image2->Top() < 425) {
                f.Image2->Click();
                ++hits;
            }
            break;
        default:
            break;
        }
        if (!f.Timer3->Enabled()) {
            // Game over: a new game at once.
            ++games;
            f.New1->Click();
            f.start->Click();
        }
        if (i % 500 == 0)
            QCoreApplication::processEvents(); // paints what moved
        if (i == 1000)
            rssAfterWarmUp = residentKb();
        if (i % 10000 == 0)
            peak = std::max(peak, residentKb());
    }
    QCoreApplication::processEvents();
    const long rssAtEnd = residentKb();
    qInfo("%ld events, %ld games, %ld clicks; resident memory %ld kB after 1000 events, %ld kB at the "
          "end, %ld kB at most",
          events, games, hits, rssAfterWarmUp, rssAtEnd, peak);
    QVERIFY(errors.isEmpty());
    QVERIFY(games > 100);
    // The sanitizer's allocator keeps freed memory aside on purpose; there the leak check at
    // exit is the measure.
    if (!kSanitized)
        QVERIFY2(rssAtEnd <= rssAfterWarmUp + 1024,
                 qPrintable(QString("grew from %1 kB to %2 kB").arg(rssAfterWarmUp).arg(rssAtEnd)));
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
