// StrToInt accepts exactly the documented number forms and rejects everything else with the
// conversion error; IntToStr writes plain decimal; the 32-bit arithmetic wraps.
#include "vcl/SysUtils.h"

#include <QtTest>

#include <climits>

// Puts tables of texts and numbers through the conversion functions, then checks the arithmetic on
// fixed operands. Qt Test calls a function that has a _data partner once per row, and QFETCH takes
// each column by name and type, so the two must agree. Parsing rows go through both StrToInt,
// which throws, and TryStrToInt, which returns a bool and fills an output, holding both to the
// same rules. Rows share no state.
class TestSysUtils : public QObject {
    Q_OBJECT

private slots:
    void accepted_data();
    void accepted();
    void rejected_data();
    void rejected();
    void intToStr_data();
    void intToStr();
    void wrappingArithmetic();
};

void TestSysUtils::accepted_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");

    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("plain") << QByteArray("42") << 42;
    QTest::newRow("leading zeros") << QByteArray("0007") << 7;
    QTest::newRow("leading blanks") << QByteArray("   12") << 12;
    QTest::newRow("plus") << QByteArray("+5") << 5;
    QTest::newRow("minus") << QByteArray("-5") << -5;
    QTest::newRow("minus zero") << QByteArray("-0") << 0;
    QTest::newRow("blanks before sign") << QByteArray("  -3") << -3;
    QTest::newRow("max") << QByteArray("2147483647") << INT_MAX;
    QTest::newRow("min") << QByteArray("-2147483648") << INT_MIN;
    // Fifteen digits, but only ten count: the limit is on the value, not on the length of the
    // text.
    QTest::newRow("max with zeros") << QByteArray("000002147483647") << INT_MAX;
    QTest::newRow("dollar hex") << QByteArray("$1F") << 31;
    QTest::newRow("x hex") << QByteArray("x1f") << 31;
    QTest::newRow("X hex") << QByteArray("XfF") << 255;
    QTest::newRow("0x hex") << QByteArray("0x10") << 16;
    QTest::newRow("0X hex") << QByteArray("0XA") << 10;
    QTest::newRow("blanks before hex") << QByteArray("  $A") << 10;
    QTest::newRow("hex max") << QByteArray("$7FFFFFFF") << INT_MAX;
    // Hex is read as a 32-bit pattern, so 2147483648 written in hex becomes INT_MIN, while the
    // same value in decimal is rejected as max + 1.
    QTest::newRow("hex min") << QByteArray("$80000000") << INT_MIN;
    QTest::newRow("hex all ones") << QByteArray("$FFFFFFFF") << -1;
    QTest::newRow("hex zeros don't count") << QByteArray("$000000000001") << 1;
    QTest::newRow("0x then zeros") << QByteArray("0x00000000FFFFFFFE") << -2;
    QTest::newRow("hex zero") << QByteArray("$0") << 0;
    // clang-format on
}

void TestSysUtils::accepted()
{
    QFETCH(QByteArray, text);
    QFETCH(int, value);
    QCOMPARE(StrToInt(text.toStdString()), value);
    // No row expects 12345, so a call that returns true without writing its output fails the
    // comparison.
    int32_t parsed = 12345;
    QVERIFY(TryStrToInt(text.toStdString(), parsed));
    QCOMPARE(parsed, value);
}

void TestSysUtils::rejected_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("blanks only") << QByteArray("   ");
    QTest::newRow("trailing blank") << QByteArray("5 ");
    QTest::newRow("letter") << QByteArray("a");
    QTest::newRow("letter after") << QByteArray("12a");
    QTest::newRow("sign only") << QByteArray("-");
    QTest::newRow("plus only") << QByteArray("+");
    QTest::newRow("two signs") << QByteArray("--1");
    QTest::newRow("blank after sign") << QByteArray("- 1");
    QTest::newRow("max + 1") << QByteArray("2147483648");
    QTest::newRow("min - 1") << QByteArray("-2147483649");
    QTest::newRow("huge") << QByteArray("99999999999999999999999");
    QTest::newRow("dollar alone") << QByteArray("$");
    QTest::newRow("0x alone") << QByteArray("0x");
    // Nine significant digits need a 33rd bit. Leading zeros are not counted, which is why the
    // longer $000000000001 is accepted.
    QTest::newRow("nine hex digits") << QByteArray("$100000000");
    QTest::newRow("bad hex digit") << QByteArray("$1G");
    QTest::newRow("minus before hex") << QByteArray("-$1");
    QTest::newRow("plus before 0x") << QByteArray("+0x1");
    QTest::newRow("hex trailing blank") << QByteArray("$1 ");
    QTest::newRow("tab is no blank") << QByteArray("\t1");
    QTest::newRow("decimal point") << QByteArray("1.0");
    // The bytes are '1', NUL, '2'. The explicit length keeps all three; without it the array would
    // end at the NUL and hold the valid number 1.
    QTest::newRow("embedded nul") << QByteArray("1\0002", 3);
    QTest::newRow("h suffix") << QByteArray("1Fh");
    // clang-format on
}

void TestSysUtils::rejected()
{
    QFETCH(QByteArray, text);
    const std::string s = text.toStdString();
    try {
        StrToInt(s);
        // Reached only when StrToInt returns; it fails the row and leaves the function.
        QFAIL("accepted");
    } catch (const EConvertError& e) {
        QCOMPARE(e.Message(), "'" + s + "' is not a valid integer value");
    }
    // A failed parse must leave the caller's variable as it was, so the 77 has to survive.
    int32_t untouched = 77;
    QVERIFY(!TryStrToInt(s, untouched));
    QCOMPARE(untouched, 77);
}

void TestSysUtils::intToStr_data()
{
    // clang-format off
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("zero") << 0 << QByteArray("0");
    QTest::newRow("negative") << -46 << QByteArray("-46");
    QTest::newRow("max") << INT_MAX << QByteArray("2147483647");
    // The magnitude 2147483648 does not fit an int, so a conversion that negates first would break
    // here.
    QTest::newRow("min") << INT_MIN << QByteArray("-2147483648");
    // clang-format on
}

void TestSysUtils::intToStr()
{
    QFETCH(int, value);
    QFETCH(QByteArray, text);
    QCOMPARE(IntToStr(value), text.toStdString());
    QCOMPARE(StrToInt(IntToStr(value)), value);
}

void TestSysUtils::wrappingArithmetic()
{
    // Plain signed overflow is undefined in C++, so callers rely on these functions to wrap modulo
    // 2^32.
    QCOMPARE(Add32(INT_MAX, 1), INT_MIN);
    QCOMPARE(Add32(INT_MIN, -1), INT_MAX);
    QCOMPARE(Add32(-25, 8), -17);
    QCOMPARE(Mul32(2, 0x40000000), INT_MIN);
    // The product 4294967294 less 2^32 is -2.
    QCOMPARE(Mul32(2, INT_MAX), -2);
}

QTEST_APPLESS_MAIN(TestSysUtils)
#include "tst_sysutils.moc"
