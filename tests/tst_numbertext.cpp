/*
 * Checks the number-to-text and rounding functions of numbertext.h, first against tables of
 * hand-written results and then against slower references on hundreds of thousands of random
 * values. The references are reading the text back, rounding by way of text, composing two
 * functions already tested, and the standard library's to_chars. The generators have fixed seeds,
 * so a failure comes back on the next run. Where the sign of zero or the last bit matters, results
 * are compared by their bytes or text, since 0.0 == -0.0.
 */
#include "common/numbertext.h"

#include <QtTest>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <random>

class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests and calls a slot ending in _data first, to supply
    // the rows of its namesake. Renaming one of a pair means renaming the other.
    void shortestDecimal_data();
    void shortestDecimal();
    void shortestDecimalRoundTrips();
    void roundTo6_data();
    void roundTo6();
    void roundTo6MatchesTextRounding();
    void writeRoundedTo6MatchesComposition();
    void stableRoundingHoldsWithinTheMargin();
    void writeFixedMatchesTheLibrary();
};

void TestNumberText::shortestDecimal_data()
{
    // Column names and types must match the QFETCH lines of the test; a mismatch shows only at run
    // time.
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("integral") << 117.0 << "117.0";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("negative zero") << -0.0 << "-0.0";
    QTest::newRow("six decimals") << 120.420391 << "120.420391";
    QTest::newRow("negative") << -2.5 << "-2.5";
    QTest::newRow("5e-06 exponent form") << 0.000005 << "5e-06";
    QTest::newRow("1e-05 exponent form") << 1e-05 << "1e-05";
    // The two forms meet here: 0.0001 is still positional, while 1e-05 takes an exponent of at
    // least two digits.
    QTest::newRow("0.0001 positional") << 0.0001 << "0.0001";
    QTest::newRow("0.00012 positional") << 0.00012 << "0.00012";
    QTest::newRow("1e16 exponent form") << 1e16 << "1e+16";
    QTest::newRow("1.5e16 mantissa point") << 1.5e16 << "1.5e+16";
    // Doubles of this size lie 2 apart, so this is the last one below 1e16, where the exponent
    // form begins.
    QTest::newRow("largest positional") << 9999999999999998.0 << "9999999999999998.0";
    QTest::newRow("1e15 + 0.5") << 1e15 + 0.5 << "1000000000000000.5";
    QTest::newRow("123.456") << 123.456 << "123.456";
    QTest::newRow("1e-300") << 1e-300 << "1e-300";
    QTest::newRow("DBL_MAX") << DBL_MAX << "1.7976931348623157e+308";
    QTest::newRow("DBL_MIN") << DBL_MIN << "2.2250738585072014e-308";
    QTest::newRow("smallest denormal") << std::numeric_limits<double>::denorm_min() << "5e-324";
    QTest::newRow("negative denormal") << -4.94e-322 << "-4.94e-322";
    QTest::newRow("three-digit exponent sign") << -1.2345678901234568e+17 << "-1.2345678901234568e+17";
    QTest::newRow("nan") << std::nan("") << "nan";
    QTest::newRow("infinity") << -HUGE_VAL << "-inf";
}

void TestNumberText::shortestDecimal()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    // The leading :: is needed: inside the class the plain name means the test slot, which hides
    // the function under test.
    QCOMPARE(QString::fromStdString(::shortestDecimal(value)), text);
}

// Whatever the layout, the text must read back as the very same double.
void TestNumberText::shortestDecimalRoundTrips()
{
    std::mt19937_64 random(7);
    for (int i = 0; i < 200000; ++i) {
        // Random bits rather than a random number reach every exponent, denormals included, where
        // a uniform range would give almost only large values.
        std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // About one pattern in 2,048 is an infinity or a NaN. A NaN's bits cannot be recovered
        // from the text "nan", so these are passed over.
        if (!std::isfinite(value))
            continue;
        const std::string text = ::shortestDecimal(value);
        // If nothing could be read, back stays 0 and the comparison fails for every value but 0.0
        // itself.
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        QVERIFY2(std::memcmp(&back, &value, sizeof value) == 0, text.c_str());
    }
}

void TestNumberText::roundTo6_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");

    // k/128 are exact halfway cases: they go to the even sixth digit.
    QTest::newRow("tie down to even") << 0.0078125 << 0.007812;
    // 0.0234375 times 10^6 is 23437.5; of the neighbours 23437 and 23438 the even one wins.
    QTest::newRow("tie up to even") << 0.0234375 << 0.023438;
    QTest::newRow("negative tie") << -0.0390625 << -0.039062;
    // The product with 10^6 rounds to an exact half, the exact value lies above it.
    QTest::newRow("not a tie above") << 120.6593385 << 120.659339;
    // A true tie would go to the even 16.940110. The stored double lies just below the halfway
    // point, so 16.940109 is right.
    QTest::newRow("not a tie below") << 16.9401095 << 16.940109;
    QTest::newRow("sample longitude") << 120.42039060875399 << 120.420391;
    QTest::newRow("sample latitude") << 33.221934158969795 << 33.221934;
    QTest::newRow("small negative to -0") << -1e-9 << -0.0;
    QTest::newRow("beyond the fast range") << 12345678901.2345675 << 12345678901.234568;
    QTest::newRow("huge") << 1e300 << 1e300;
}

void TestNumberText::roundTo6()
{
    QFETCH(double, value);
    QFETCH(double, rounded);
    const double got = ::roundTo6(value);
    QCOMPARE(got, rounded);
    // QCOMPARE allows doubles a small relative difference and takes 0.0 and -0.0 as equal, so the
    // sign needs its own check: -1e-9 must give -0.0.
    QCOMPARE(std::signbit(got), std::signbit(rounded));
}

// The FMA fast path must agree with correctly rounded text to the bit, near halfway
// cases above all.
void TestNumberText::roundTo6MatchesTextRounding()
{
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> degrees(-400.0, 400.0);
    std::uniform_int_distribution<std::int64_t> micro(-200000000, 200000000);
    for (int i = 0; i < 300000; ++i) {
        // The double nearest to a halfway case: 7812 gives 0.0078125. Most such decimals have no
        // exact double, so the stored value falls slightly to one side, and the neighbouring
        // doubles are tried as well.
        const double tie = (double(micro(random)) + 0.5) / 1e6;
        for (double value : {degrees(random), tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e9),
                             std::ldexp(degrees(random), -20), degrees(random) * 1e7}) {
            const double fast = ::roundTo6(value);
            const double text = roundTo6ByText(value);
            QVERIFY2(std::memcmp(&fast, &text, sizeof fast) == 0, ::shortestDecimal(value).c_str());
        }
    }
}

// The direct six-decimal writer must give exactly shortestDecimal(roundTo6(v)).
void TestNumberText::writeRoundedTo6MatchesComposition()
{
    std::mt19937_64 random(13);
    std::uniform_real_distribution<double> degrees(-200.0, 200.0);
    std::uniform_int_distribution<int> exponent(-30, 40);
    // Among these, 117.0000004 loses its whole fraction and must give 117.0, -33.9999996 carries
    // into the integer part and must give -34.0, and 9.9e-5 stays below 0.0001 and so keeps the
    // exponent form.
    const double corners[] = {0.0, -0.0, 1e-4, 9.9e-5, 9.5e-5, -0.00015, 0.0000005, 120.0, 117.0000004, -33.9999996,
                              1e9, 3.999999999e9, 4e9, 1e15, 1e20, std::nan(""), HUGE_VAL};
    auto check = [](double value) {
        char buffer[shortestDecimalMaxLength];
        // The writer fills the buffer while the arguments are evaluated, before the string copies
        // from it; its return value marks where the text ends, so no terminating zero is needed.
        const std::string direct(buffer, writeRoundedTo6(buffer, value));
        const std::string composed = ::shortestDecimal(::roundTo6(value));
        // QFAIL holds a bare return, which a lambda returning bool cannot have. The failure is
        // recorded directly, and the false result makes the caller's QVERIFY leave the test.
        if (direct != composed)
            QTest::qFail(qPrintable(QStringLiteral("%1: %2 != %3").arg(QString::fromStdString(::shortestDecimal(value)),
                                                                      QString::fromStdString(direct),
                                                                      QString::fromStdString(composed))),
                         __FILE__, __LINE__);
        return direct == composed;
    };
    for (double value : corners)
        QVERIFY(check(value));
    for (int i = 0; i < 300000; ++i) {
        QVERIFY(check(degrees(random)));
        // Scaling by 2^-30 to 2^40 spreads the values from far below the sixth decimal to about
        // 2e14.
        QVERIFY(check(std::ldexp(degrees(random), exponent(random))));
        QVERIFY(check(std::round(degrees(random) * 1e6) / 1e6));
    }
}

// What lets the batch conversion round its own values: wherever roundTo6IsStable says
// so, every value within the margin rounds to the very same double. Drawn near halfway
// cases, near zero and at random, with offsets up to the margin itself.
void TestNumberText::stableRoundingHoldsWithinTheMargin()
{
    constexpr double margin = 1e-9;
    QVERIFY(!roundTo6IsStable(0.0000005, margin));             // a halfway case
    QVERIFY(!roundTo6IsStable(0.0000005 + 0.5e-9, margin));    // within the margin of one
    // 2e-9 above the halfway case, the margin reaches down only to 1e-9 above it, so every value
    // in reach rounds to 0.000001.
    QVERIFY(roundTo6IsStable(0.0000005 + 2e-9, margin));
    QVERIFY(!roundTo6IsStable(1e-10, margin));                 // -0.0 and 0.0 lie either side
    QVERIFY(!roundTo6IsStable(std::nan(""), margin));
    // Doubles near 5e9 lie about 1e-6 apart, so the margin changes nothing here and the answer is
    // still false. False means only that stability is not promised, which is why the loop below
    // checks nothing but the true answers.
    QVERIFY(!roundTo6IsStable(5e9, margin));
    QVERIFY(roundTo6IsStable(120.42039060875399, margin));

    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> degrees(-180.0, 180.0);
    std::uniform_real_distribution<double> within(-margin, margin);
    std::uniform_int_distribution<std::int64_t> micro(-180000000, 180000000);
    int stable = 0;
    for (int i = 0; i < 1000000; ++i) {
        const double halfway = (double(micro(random)) + 0.5) / 1e6;
        // The second value lies up to 2e-9 from a halfway case and the third up to 3e-9 from zero,
        // so both fall on either side of the margin's edge.
        for (double value : {degrees(random), halfway + 2 * within(random), within(random) * 3}) {
            if (!roundTo6IsStable(value, margin))
                continue;
            ++stable;
            const double rounded = ::roundTo6(value);
            for (double near : {value + within(random), value + margin, value - margin}) {
                const double other = ::roundTo6(near);
                if (std::memcmp(&rounded, &other, sizeof rounded) != 0)
                    QFAIL(qPrintable(QStringLiteral("%1 and %2").arg(::shortestDecimal(value).c_str(),
                                                                     ::shortestDecimal(near).c_str())));
            }
        }
    }
    // Guards against a function that nearly always says no. The plain random values number
    // 1,000,000 at most, so some of the values near halfway cases or zero must have been found
    // stable too.
    QVERIFY(stable > 1000000);
}

// The fast fixed form must be the library's, character for character: near halfway
// cases, at zero and negative zero, and beyond the fast range.
void TestNumberText::writeFixedMatchesTheLibrary()
{
    std::mt19937_64 random(23);
    std::uniform_real_distribution<double> degrees(-200.0, 200.0);
    std::uniform_real_distribution<double> metres(-5e7, 5e7);
    std::uniform_int_distribution<int> decimals(0, 12);
    const double corners[] = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 1e-12, -1e-12, 9.9999999995, 1e15, 4.5e15, 1e300,
                              120.4204004805, 0.0005};
    for (int i = 0; i < 600000; ++i) {
        // The first 195 rounds pair each of the 15 corners with each count of decimals from 0 to
        // 12: i = 17 gives 1 decimal and corners[2], 0.5. The 15 is written out here and in the
        // next statement, so a change to the list must change it in both.
        const int d = i < 15 * 13 ? i / 15 : decimals(random);
        const double value = i < 15 * 13 ? corners[i % 15] : i % 3 == 0 ? degrees(random) : i % 3 == 1 ? metres(random)
                                                          : std::round(degrees(random) * 1e6) / 1e6 + 5e-7;
        char fast[fixedMaxLength];
        // 1e300 has 301 digits before the point; with the point and 12 decimals that makes 314
        // characters.
        char library[400];
        const std::string a(fast, writeFixed(fast, value, d));
        const std::string b(library, std::to_chars(library, library + sizeof library, value, std::chars_format::fixed, d).ptr);
        if (a != b)
            QFAIL(qPrintable(QStringLiteral("%1 to %2 decimals: %3 != %4").arg(::shortestDecimal(value).c_str()).arg(d)
                                 .arg(a.c_str(), b.c_str())));
        // A coordinate's text is the library's without the sign of a value that rounds to zero.
        std::string coordinate = b;
        // True when only zeros and the point follow the minus: "-0.000" becomes "0.000", while
        // "-0.001" keeps its sign.
        if (b[0] == '-' && b.find_first_not_of("0.", 1) == std::string::npos)
            coordinate.erase(0, 1);
        if (decimalsText(value, d) != coordinate)
            QFAIL(qPrintable(QStringLiteral("%1 to %2 decimals as a coordinate: %3").arg(::shortestDecimal(value).c_str())
                                 .arg(d).arg(decimalsText(value, d).c_str())));
        // The number a typed cell holds shows as the text cell does, near ties too.
        const double rounded = roundedDecimal(value, d);
        // The rounded number must show the same text as the original. Where no sign was dropped,
        // it must also be exactly the double that the library's text reads back as.
        if (decimalsText(rounded, d) != decimalsText(value, d) || (value != 0 && rounded != std::strtod(b.c_str(), nullptr)
                                                                    && decimalsText(value, d) == b))
            QFAIL(qPrintable(QStringLiteral("%1 to %2 decimals rounds to %3").arg(::shortestDecimal(value).c_str()).arg(d)
                                 .arg(::shortestDecimal(rounded).c_str())));
    }
}

// Makes no application object, so tests added here cannot rely on an event loop. The moc file is
// included below because the Q_OBJECT class is declared in a source file, not a header.
QTEST_APPLESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
