// A fault is told once, whichever handler meets it, until a handler that failed with it runs
// through; a new text is a new fault; one report is open at a time.
#include "vcl/ReportOnce.h"
#include "vcl/TComponent.h"

#include <QtTest>

#include <array>
#include <memory>

class TestReportOnce : public QObject {
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
};

void TestReportOnce::rule_data()
{
    // A play, step by step, for handlers A, B and C:
    //   Ax+  a handler of A fails with the fault x, and the player is told (a report opens)
    //   Ax-  ... and the player is not told
    //   )    the player presses OK
    //   A.   a handler of A runs through
    //   A~   A is gone (a new A takes its place)
    // clang-format off
    QTest::addColumn<QString>("play");

    QTest::newRow("same handler again")               << "Ax+ ) Ax- Ax-";
    QTest::newRow("another handler, same fault")      << "Ax+ ) Bx- Cx-";
    QTest::newRow("a new text")                       << "Ax+ ) Ay+ ) Bz+";
    QTest::newRow("mended where it was told")         << "Ax+ ) A. Ax+";
    QTest::newRow("mended by another that met it")    << "Ax+ ) Bx- B. Ax+ ) Bx-";
    QTest::newRow("one running through mends all")    << "Ax+ ) Bx- A. Bx+";
    QTest::newRow("a handler that never failed")      << "Ax+ ) C. Ax- Bx-";
    QTest::newRow("another fault mends nothing")      << "Ax+ ) By+ ) B. Ax- Bx-";
    QTest::newRow("met while open, told after OK")    << "Ax+ Ay- Bz- ) Ay+ ) Bz+";
    QTest::newRow("the told fault met while open")    << "Ax+ Bx- ) B. Ax+";
    QTest::newRow("the old text told again")          << "Ax+ ) Ay+ ) Ax+";
    QTest::newRow("the old text another still has")   << "Ax+ ) Bx- Ay+ ) Ax-";
    QTest::newRow("gone, its fault with it")          << "Ax+ ) A~ Ax+";
    QTest::newRow("gone, the others keep theirs")     << "Ax+ ) Bx- A~ Cx- B. Cx+";
    // clang-format on
}

void TestReportOnce::rule()
{
    QFETCH(QString, play);
    ReportOnce once;
    std::array<std::unique_ptr<TObject>, 3> handlers;
    for (auto& h : handlers)
        h = std::make_unique<TObject>();
    bool reportOpen = false;
    for (const QString& step : play.split(' ')) {
        if (step == ")") {
            reportOpen = false;
            continue;
        }
        auto& handler = handlers.at(step[0].toLatin1() - 'A');
        TObject* sender = handler.get();
        if (step[1] == '.') {
            once.RanThrough(sender);
        } else if (step[1] == '~') {
            once.Gone(sender);
            // The next one may well be made where it stood.
            handler.reset();
            handler = std::make_unique<TObject>();
        } else {
            const bool told = once.Failed(sender, step.mid(1, 1).toStdString(), reportOpen);
            QVERIFY2(told == (step[2] == '+'), qPrintable("at " + step));
            reportOpen = reportOpen || told;
        }
    }
}

QTEST_APPLESS_MAIN(TestReportOnce)
#include "tst_reportonce.moc"
