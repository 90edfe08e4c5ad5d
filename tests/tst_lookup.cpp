#include "httpstub.h"
#include "testplatform.h"

#include "common/numbertext.h"
#include "convertor/convertor.h"
#include "lookup/localservice.h"
#include "lookup/lookup.h"
#include "serviceprocess.h"

#include <QtTest>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace {

// Arguments are pasted in as raw JSON, so a string must bring its own quotes: R"("A")" gives a
// string, while 123, null or {} go in as they are. That lets rows give a member the wrong type.
QByteArray place(const QByteArray &admName, const QByteArray &name, const QByteArray &distance)
{
    return R"({"status":"OK","addrList":[{"admName":)" + admName + R"(,"name":)" + name + R"(,"distance":)" + distance
           + "}]}";
}

LookupResult lookup(const QString &base, double lat = 33.2, double lon = 120.4)
{
    return lookupNearestPlace(base, lat, lon, lookupTimeoutMs);
}

}  // namespace

class TestLookup : public QObject
{
    Q_OBJECT

private slots:
    void requestLine();
    void messages_data();
    void messages();
    void failures_data();
    void failures();
    void connectionRefused();
    void silentServerTimesOut();
    void resetInMidReply();
    void redirectNotFollowed();
    void compressedRepliesRefused_data();
    void compressedRepliesRefused();
    void localServiceStartedAndStopped();
    void theNextWindowStartsItsOwn();
    void serviceEndsWithItsWindow_data();
    void serviceEndsWithItsWindow();
};

void TestLookup::requestLine()
{
    HttpStub stub;
    stub.setJson(place(R"("")", R"("")", "0"));
    const GeoPoint g = GetLatLon2(3677506, 40539189, false);
    lookup(stub.base(), g.lat, g.lon);
    QCOMPARE(stub.requestLines.size(), 1);
    // Latitude goes first, then longitude. This line is built with shortestDecimal itself, so the
    // literal 33.2219 and 120.4203 below pin the digits and the order independently of it.
    const QByteArray expected = "GET /regeocoding?l=" + QByteArray::fromStdString(shortestDecimal(g.lat)) + ","
                                + QByteArray::fromStdString(shortestDecimal(g.lon)) + "&type=010 HTTP/1.1";
    QCOMPARE(stub.requestLines[0], expected);
    QVERIFY(stub.requestLines[0].startsWith("GET /regeocoding?l=33.2219"));
    QVERIFY(stub.requestLines[0].contains(",120.4203"));

    // Exponent forms go out unescaped as well.
    lookup(stub.base(), 5e-06, -0.0);
    QCOMPARE(stub.requestLines[1], QByteArray("GET /regeocoding?l=5e-06,-0.0&type=010 HTTP/1.1"));
}

void TestLookup::messages_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("status");
    QTest::newRow("position and integer distance")
        << place(R"("江苏省盐城市")", R"("大丰区")", "123") << "最近位置: 江苏省盐城市大丰区  距离该点约123米";
    QTest::newRow("fractional distance") << place(R"("A")", R"("B")", "123.5") << "最近位置: AB  距离该点约123.5米";
    QTest::newRow("string distance kept") << place(R"("A")", R"("B")", R"("120")") << "最近位置: AB  距离该点约120米";
    QTest::newRow("admName empty") << place(R"("")", R"("大丰区")", "5") << "最近位置: 大丰区  距离该点约5米";
    QTest::newRow("both empty, any distance") << place(R"("")", R"("")", "987") << "未找到位置点";
    QTest::newRow("both empty, distance null") << place(R"("")", R"("")", "null") << "未找到位置点";
    QTest::newRow("both empty, distance an object") << place(R"("")", R"("")", "{}") << "未找到位置点";
    QTest::newRow("both empty, distance missing") << QByteArray(R"({"addrList":[{"admName":"","name":""}]})")
                                                  << "未找到位置点";
    // Found by fuzzing: Qt's reader keeps the last of duplicate keys (and leaks the
    // earlier value when it is a container, hence the suppression in lsan.supp).
    QTest::newRow("duplicate key, last wins")
        << QByteArray(R"({"addrList":[{"admName":"A","name":"B","distance":{"addrList":[{"x":""}]},"distance":"7"}]})")
        << "最近位置: AB  距离该点约7米";
    // What a reply may hold that the status bar must not show as it came.
    QTest::newRow("a right-to-left override") << place("\"江苏省\u202E盐城市\"", R"("大丰区")", "12")
                                              << "最近位置: 江苏省盐城市大丰区  距离该点约12米";
    QTest::newRow("control characters and a line break")
        << place("\"A\\u0007\\n\"", "\"B\\u2028\\u200F\"", R"("1\u202D2")") << "最近位置: AB  距离该点约12米";
    QTest::newRow("nothing but controls") << place("\"\\u202E\"", R"("")", "3") << "最近位置: （无名称）  距离该点约3米";
    QTest::newRow("a negative distance") << place(R"("A")", R"("B")", "-1e300") << "最近位置: AB";
    QTest::newRow("a negative distance as text") << place(R"("A")", R"("B")", R"("-5")") << "最近位置: AB";
    QTest::newRow("other members ignored")
        << QByteArray(R"({"addrList":[{"admName":"A","name":"B","distance":1,"x":[1,2]},{"bad":true}],"more":null})")
        << "最近位置: AB  距离该点约1米";
}

void TestLookup::messages()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, status);
    // First the parser alone, so a wrong text here points to the parsing or the wording and not to
    // the transport.
    QCOMPARE(lookupStatusText(parsePlaceReply(reply)), status);

    // The same through a real server, with a status code and a declared character set
    // that the reading must not heed.
    HttpStub stub;
    // Content-Length counts bytes, which is what QByteArray::size() gives; the Chinese names take
    // three bytes a character in UTF-8.
    stub.setRaw("HTTP/1.1 500 Internal Server Error\r\nContent-Type: application/json; charset=GBK\r\n"
                "Content-Length: " + QByteArray::number(reply.size()) + "\r\nConnection: close\r\n\r\n" + reply);
    QCOMPARE(lookupStatusText(lookup(stub.base())), status);
}

void TestLookup::failures_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("status");
    const QString unrecognised = "位置查询失败：应答无法识别";
    QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << unrecognised;
    QTest::newRow("empty body") << QByteArray() << unrecognised;
    // place() ends in "}]}", so cutting three bytes removes just the closing brackets and leaves
    // the members whole.
    QTest::newRow("truncated JSON") << place(R"("A")", R"("B")", "1").chopped(3) << unrecognised;
    // C4 opens a two-byte UTF-8 sequence, but E3 is no continuation byte, so the string cannot be
    // decoded.
    QTest::newRow("invalid UTF-8") << place("\"\xC4\xE3\"", R"("B")", "1") << unrecognised;
    QTest::newRow("JSON array at top") << QByteArray("[1,2]") << unrecognised;
    QTest::newRow("addrList missing") << QByteArray(R"({"status":"OK"})") << unrecognised;
    QTest::newRow("addrList empty") << QByteArray(R"({"addrList":[]})") << unrecognised;
    QTest::newRow("addrList an object") << QByteArray(R"({"addrList":{"admName":"A"}})") << unrecognised;
    QTest::newRow("element not an object") << QByteArray(R"({"addrList":["A"]})") << unrecognised;
    QTest::newRow("admName a number") << place("1", R"("B")", "1") << unrecognised;
    QTest::newRow("name missing") << QByteArray(R"({"addrList":[{"admName":"A","distance":1}]})") << unrecognised;
    QTest::newRow("distance a boolean") << place(R"("A")", R"("B")", "true") << unrecognised;
    QTest::newRow("distance missing") << QByteArray(R"({"addrList":[{"admName":"A","name":"B"}]})") << unrecognised;
    // The JSON is well formed, so size alone can be the reason for refusal: the name has 2,097,152
    // bytes and the text around it takes the body past 2 MiB.
    QTest::newRow("2 MiB body") << place(R"("A")", '"' + QByteArray(2 * 1024 * 1024, 'x') + '"', "1")
                                << "位置查询失败：应答过大";
}

void TestLookup::failures()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, status);
    HttpStub stub;
    stub.setJson(reply);
    QCOMPARE(lookupStatusText(lookup(stub.base())), status);
    // The next lookup works as usual.
    stub.setJson(place(R"("A")", R"("B")", "1"));
    QCOMPARE(lookupStatusText(lookup(stub.base())), QString("最近位置: AB  距离该点约1米"));
}

void TestLookup::connectionRefused()
{
    QString base;
    {
        // The inner block destroys the stub before the lookup, while base outlives it and still
        // names the port it had.
        HttpStub closed;
        base = closed.base();
    }
    QCOMPARE(lookupStatusText(lookup(base)), QString("位置查询失败：无法连接服务"));
}

// The time-out the lookup is given, never before it and (generously) not much after;
// the window's own is the same call with lookupTimeoutMs.
void TestLookup::silentServerTimesOut()
{
    constexpr int timeoutMs = 400;
    HttpStub stub;
    stub.setBehaviour(HttpStub::Behaviour::Silent);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(lookupStatusText(lookupNearestPlace(stub.base(), 33.2, 120.4, timeoutMs)), QString("位置查询失败：服务无应答"));
    // With 400 ms given, the call must take at least 350 ms and less than 1600 ms; the 50 ms below
    // allow for timers that fire slightly early.
    QVERIFY2(timer.elapsed() >= timeoutMs - 50 && timer.elapsed() < 4 * timeoutMs,
             qPrintable(QString::number(timer.elapsed())));
    // No setBehaviour call follows, so this step relies on setJson also ending the silence.
    stub.setJson(place(R"("A")", R"("B")", "1"));
    QCOMPARE(lookup(stub.base()).failure, LookupFailure::None);
}

void TestLookup::resetInMidReply()
{
    if (!testplatform::resetReachesPeer())
        QSKIP("here a socket closed to reset the connection leaves it open for the peer");
    HttpStub stub;
    stub.setJson(place(R"("江苏省盐城市")", R"("大丰区")", "123"));
    stub.setBehaviour(HttpStub::Behaviour::ResetHalfway);
    QCOMPARE(lookupStatusText(lookup(stub.base())), QString("位置查询失败：连接中断"));
    stub.setBehaviour(HttpStub::Behaviour::Reply);
    QCOMPARE(lookup(stub.base()).failure, LookupFailure::None);
}

void TestLookup::redirectNotFollowed()
{
    HttpStub stub;
    stub.setRaw("HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    // A redirect that was followed would have reached the stub before the reply ended.
    QCOMPARE(lookupStatusText(lookup(stub.base())), QString("位置查询失败：应答无法识别"));
    // The Location is relative and so leads back to this stub; following it would have recorded a
    // second request line.
    QCOMPARE(stub.requestLines.size(), 1);
}

QTEST_GUILESS_MAIN(TestLookup)

namespace {

// Tries a bare TCP connection for up to 200 ms and sends no request, so true means that something
// listens, not that it replies properly.
bool answers(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    return socket.waitForConnected(200);
}

}  // namespace

// A compressed reply is never inflated: the request asks for none, and a body that
// comes compressed all the same is not understood, whatever it would inflate to.
void TestLookup::compressedRepliesRefused_data()
{
    QTest::addColumn<QByteArray>("inflated");
    QTest::newRow("a place") << place(R"("A")", R"("B")", "1");
    QTest::newRow("20 MB of spaces in 20 kB") << QByteArray(20 * 1000 * 1000, ' ');
}

void TestLookup::compressedRepliesRefused()
{
    QFETCH(QByteArray, inflated);
    const QByteArray deflated = qCompress(inflated, 9).mid(4);  // zlib's stream, as "deflate" sends it
    HttpStub stub;
    stub.setRaw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: deflate\r\nContent-Length: "
                + QByteArray::number(deflated.size()) + "\r\nConnection: close\r\n\r\n" + deflated);
    QCOMPARE(lookupStatusText(lookup(stub.base())), QString("位置查询失败：应答无法识别"));
    QVERIFY2(stub.requestHeads[0].toLower().contains("\r\naccept-encoding: identity"), stub.requestHeads[0].constData());
}

// The window's own service: started on its loopback port when nothing answers there,
// not when something does, never for a service elsewhere or without the program, and
// ended with the window.
void TestLookup::localServiceStartedAndStopped()
{
    // A port the system gave, and gave back: nothing listens on it.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    {
        LocalService service(base, ServiceProcess::program());
        QVERIFY(service.start());
        // It answers once it has read its places.
        QTRY_VERIFY_WITH_TIMEOUT(answers(port), 30000);
        LocalService second(base, ServiceProcess::program());
        QVERIFY(!second.start());
        QVERIFY(service.started());
    }
    QVERIFY(!answers(port));
    QVERIFY(!LocalService(QStringLiteral("http://192.0.2.1:%1").arg(port), ServiceProcess::program()).start());
    QVERIFY(!LocalService(base, QStringLiteral("/no/such/regeo-service")).start());
}

// Two windows, one service: the first window's service goes with it, and the second
// window's next lookup starts its own then and there, and is answered.
void TestLookup::theNextWindowStartsItsOwn()
{
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    auto first = std::make_unique<LocalService>(base, ServiceProcess::program());
    QVERIFY(first->start());
    QTRY_VERIFY_WITH_TIMEOUT(answers(port), 30000);
    LocalService second(base, ServiceProcess::program());
    QVERIFY(!second.start());
    second.serveTheWindow();
    first.reset();
    QVERIFY(!answers(port));
    const LookupResult result = lookupFromTheWindow(base, 33.2, 120.4);
    QCOMPARE(lookupStatusText(result).left(5), QString("最近位置:"));
    QVERIFY(second.started());
    // A service elsewhere is never started: the failure stands.
    QCOMPARE(int(lookupFromTheWindow(QStringLiteral("http://127.0.0.1:1"), 33.2, 120.4).failure),
             int(LookupFailure::Unreachable));
}

// However the window ends, its service ends with it: closed, asked to stop (SIGTERM,
// which runs no destructor), or killed.
void TestLookup::serviceEndsWithItsWindow_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("asked to stop") << false;
    QTest::newRow("killed") << true;
}

void TestLookup::serviceEndsWithItsWindow()
{
    QFETCH(bool, killed);
    if (!killed && !testplatform::terminateAsksToStop())
        QSKIP("terminate() posts WM_CLOSE here, and the console stand-in has no window to take it");
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    QProcess window;
    window.start(QStringLiteral(WINDOW_STAND_IN),
                 {QStringLiteral("http://127.0.0.1:%1").arg(port), ServiceProcess::program()});
    QVERIFY(window.waitForReadyRead(10000));
    QVERIFY2(window.readLine().startsWith("started"), "the stand-in started no service");
    QTRY_VERIFY_WITH_TIMEOUT(answers(port), 30000);
    if (killed)
        window.kill();
    else
        window.terminate();
    QVERIFY(window.waitForFinished(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!answers(port), 10000);
}

#include "tst_lookup.moc"
