// regeo-service over real HTTP on loopback: answers, refusals, load, pipelining and
// misbehaving clients. One service, on a port the system gives, serves every test: a
// request leaves nothing behind, and after each test the service must still be running.
// The test that stops it starts it again.

#include "borderpoints.h"
#include "places.h"
#include "serviceprocess.h"

#include <GeographicLib/Geodesic.hpp>

#include <QtTest>

#include "testplatform.h"

#include <atomic>
#include <cstring>
#include <random>
#include <thread>

namespace {

using testplatform::closeSocket;
using testplatform::connectTo;
using testplatform::receiveSome;
using testplatform::sendAll;
using testplatform::Socket;

// Everything the server sends until it closes (or the receive time-out ends it).
std::string receiveAll(Socket fd)
{
    std::string bytes;
    char buffer[4096];
    long n;
    while ((n = receiveSome(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, size_t(n));
    return bytes;
}

struct Reply {
    int status = 0;
    std::string headers;
    std::string body;
};

Reply parseReply(const std::string &bytes)
{
    Reply reply;
    if (bytes.rfind("HTTP/1.1 ", 0) == 0)
        reply.status = std::atoi(bytes.c_str() + 9);
    const size_t bodyStart = bytes.find("\r\n\r\n");
    if (bodyStart != std::string::npos) {
        reply.headers = bytes.substr(0, bodyStart);
        reply.body = bytes.substr(bodyStart + 4);
    }
    return reply;
}

// Sends raw bytes on a fresh connection and reads the reply until the server closes.
Reply exchangeRaw(quint16 port, const std::string &request)
{
    const Socket fd = connectTo(port);
    if (fd < 0)
        return Reply();
    sendAll(fd, request);
    const std::string bytes = receiveAll(fd);
    closeSocket(fd);
    return parseReply(bytes);
}

Reply get(quint16 port, const std::string &target)
{
    return exchangeRaw(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

std::string query(double lat, double lon)
{
    char target[128];
    std::snprintf(target, sizeof target, "/regeocoding?l=%.17g,%.17g&type=010", lat, lon);
    return target;
}

bool isJson(const std::string &body)
{
    QJsonParseError error;
    QJsonDocument::fromJson(QByteArray::fromStdString(body), &error);
    return error.error == QJsonParseError::NoError;
}

bool isUtf8(const std::string &bytes)
{
    QTextCodec::ConverterState state;
    QTextCodec::codecForMib(106)->toUnicode(bytes.data(), int(bytes.size()), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

}  // namespace

class TestService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void samplePoint();
    void nothingNear();
    void countyHoldingThePoint();
    void offTheCoast();
    void refusals_data();
    void refusals();
    void otherMethodsAtOnce();
    void head();
    void oversizedRequest();
    void badBytesNeverEchoed();
    void pipelinedRequestsInOrder();
    void concurrentClients();
    void slowClientsDoNotStarveOthers();
    void blockedLogDoesNotStopAnswers();
    void portInUse();
    void stopsOnSignalWithSlowClients();
    void refusesBadTables_data();
    void refusesBadTables();
    void refusesBadOptions_data();
    void refusesBadOptions();

private:
    PlaceTable table;
    outlines::Outlines borders;
    std::unique_ptr<PlaceFinder> finder;
    std::unique_ptr<ServiceProcess> service;
    quint16 port = 0;
};

void TestService::initTestCase()
{
    table = loadPlaceTable(PLACES_FILE);
    QVERIFY(table.error.empty());
    borders = outlines::loadOutlines(OUTLINES_FILE);
    QVERIFY(borders.error.empty());
    finder = std::make_unique<PlaceFinder>(table.places, &borders);
    service = std::make_unique<ServiceProcess>();
    QVERIFY2(service->start(), service->output().constData());
    port = service->port();
}

void TestService::cleanup()
{
    // Whatever a test did to it, the service still answers.
    QCOMPARE(service->process().state(), QProcess::Running);
    QCOMPARE(get(port, query(33.2, 120.4)).status, 200);
}

void TestService::cleanupTestCase()
{
    QVERIFY(service->stop());
    // Asked by a signal, it ends as a program that was done (on Windows it is ended).
    if (testplatform::stopsBySignal()) {
        QCOMPARE(service->process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(service->process().exitCode(), 0);
    }
    service.reset();
}

void TestService::samplePoint()
{
    const Reply reply = get(port, "/regeocoding?l=33.221934158969795,120.42039060875399&type=010");
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.headers.find("application/json; charset=utf-8") != std::string::npos);
    const QJsonObject first =
        QJsonDocument::fromJson(QByteArray::fromStdString(reply.body)).object()["addrList"].toArray()[0].toObject();
    QCOMPARE(first["admName"].toString(), QString("江苏省盐城市"));
    QCOMPARE(first["name"].toString(), QString("大丰区"));
    QCOMPARE(first["distance"].toDouble(), 7875.0);
}

void TestService::nothingNear()
{
    const std::string none = "{\"addrList\":[{\"admName\":\"\",\"name\":\"\",\"distance\":0}]}";
    for (const std::string &target : {query(0.0, 0.0), query(30.0, 125.0)}) {
        const Reply reply = get(port, target);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, none);
    }
}

// The answer's names and distance, read as the window reads them.
struct Answer {
    QString name;
    double distance = -1;
};

Answer answerAt(quint16 port, double lat, double lon)
{
    const Reply reply = get(port, query(lat, lon));
    const QJsonObject first =
        QJsonDocument::fromJson(QByteArray::fromStdString(reply.body)).object()["addrList"].toArray()[0].toObject();
    return {first["admName"].toString() + first["name"].toString(), first["distance"].toDouble(-1)};
}

// Points a kilometre inside county borders, where the nearest centre point is often the
// neighbour's: the service names the county the point lies in, by every outline looked
// at in turn, and the distance to that county's centre point.
void TestService::countyHoldingThePoint()
{
    const std::vector<borderpoints::BorderPoint> points = borderpoints::insideBorders(borders.counties, 200, 1.0, 11);
    QCOMPARE(int(points.size()), 200);
    int neighbourByCentre = 0;
    for (const borderpoints::BorderPoint &p : points) {
        const Answer answer = answerAt(port, p.lat, p.lon);
        const QString where = QStringLiteral("%1,%2").arg(p.lat, 0, 'f', 6).arg(p.lon, 0, 'f', 6);
        QVERIFY2(answer.name == QString::fromStdString(p.county->admName + p.county->name), qPrintable(where));
        double metres = 0;
        GeographicLib::Geodesic::WGS84().Inverse(p.lat, p.lon, p.county->lat, p.county->lon, metres);
        QCOMPARE(answer.distance, std::round(metres));
        const Nearest byCentre = findNearest(table.places, p.lat, p.lon);
        neighbourByCentre += !byCentre.place || byCentre.place->admName + byCentre.place->name != p.county->admName + p.county->name;
    }
    QVERIFY(neighbourByCentre > 20);  // the points are ones the centre points get wrong
}

// Points at sea a few kilometres off the coast of 盐城市 and of 三亚市, in no outline:
// the county whose outline lies nearest.
void TestService::offTheCoast()
{
    const outlines::CountyFinder inside(borders.counties);
    for (auto [lat, lon, dLon, city] : {std::tuple(33.22, 120.42, 0.01, "江苏省盐城市"),
                                        std::tuple(18.25, 109.5, 0.0, "海南省三亚市")}) {
        double dLat = dLon == 0.0 ? -0.01 : 0.0;
        while (inside.containing(lon, lat)) {
            lon += dLon;
            lat += dLat;
        }
        lon += 5 * dLon;
        lat += 5 * dLat;
        double metres = 0;
        const outlines::Region *nearest = borderpoints::nearest(borders.counties, lon, lat, 100000, &metres);
        QVERIFY(nearest && metres > 1000 && metres < 20000);
        QCOMPARE(QString::fromStdString(nearest->admName), QString(city));
        QCOMPARE(answerAt(port, lat, lon).name, QString::fromStdString(nearest->admName + nearest->name));
    }
}

void TestService::refusals_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("status");
    QTest::newRow("l missing") << "/regeocoding?type=010" << 400;
    QTest::newRow("no query") << "/regeocoding" << 400;
    QTest::newRow("one number") << "/regeocoding?l=33.2&type=010" << 400;
    QTest::newRow("not numbers") << "/regeocoding?l=abc,def&type=010" << 400;
    QTest::newRow("NaN") << "/regeocoding?l=nan,120&type=010" << 400;
    QTest::newRow("infinite") << "/regeocoding?l=33,inf&type=010" << 400;
    QTest::newRow("latitude beyond 90") << "/regeocoding?l=91,120&type=010" << 400;
    QTest::newRow("longitude beyond 180") << "/regeocoding?l=33,181&type=010" << 400;
    QTest::newRow("junk after the numbers") << "/regeocoding?l=33.2,120.4xyz&type=010" << 400;
    QTest::newRow("two l") << "/regeocoding?l=33,120&l=34,121&type=010" << 400;
    QTest::newRow("other type") << "/regeocoding?l=33,120&type=999" << 400;
    QTest::newRow("unknown parameter") << "/regeocoding?l=33,120&type=010&x=1" << 400;
    QTest::newRow("malformed escape") << "/regeocoding?l=33,120%2" << 400;
    QTest::newRow("other path") << "/geocoding?l=33,120" << 404;
    QTest::newRow("root") << "/" << 404;
}

void TestService::refusals()
{
    QFETCH(QString, target);
    QFETCH(int, status);
    const Reply reply = get(port, target.toStdString());
    QCOMPARE(reply.status, status);
    QVERIFY2(QJsonDocument::fromJson(QByteArray::fromStdString(reply.body)).object().contains("error"),
             reply.body.c_str());
}

// Whatever the method and whether or not a body follows: 405 at once, never a wait
// for a body that does not come.
void TestService::otherMethodsAtOnce()
{
    for (const char *method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS"}) {
        for (const std::string body : {"", "Content-Length: 2\r\n\r\n{}", "Content-Length: 100000\r\n\r\n{"}) {
            const Socket fd = connectTo(port, 2);  // far shorter than any deadline of the service
            sendAll(fd, std::string(method) + " /regeocoding?l=33,120 HTTP/1.1\r\nHost: x\r\n"
                            + (body.empty() ? "\r\n" : body));
            char buffer[4096];
            const long n = receiveSome(fd, buffer, sizeof buffer);
            closeSocket(fd);
            QVERIFY2(n > 0, method);
            const Reply reply = parseReply(std::string(buffer, size_t(n)));
            QCOMPARE(reply.status, 405);
            QVERIFY(reply.headers.find("Allow: GET, HEAD") != std::string::npos);
            QVERIFY(isJson(reply.body));
        }
    }
}

void TestService::head()
{
    const Reply full = get(port, query(33.2, 120.4));
    const Reply head = exchangeRaw(port, "HEAD " + query(33.2, 120.4) + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    QCOMPARE(head.status, 200);
    QVERIFY(head.body.empty());
    QVERIFY(head.headers.find("Content-Length: " + std::to_string(full.body.size())) != std::string::npos);
}

void TestService::oversizedRequest()
{
    const Reply reply = get(port, "/regeocoding?l=" + std::string(20000, '1') + ",1&type=010");
    QCOMPARE(reply.status, 431);
    QVERIFY(isJson(reply.body));
    QCOMPARE(get(port, query(33.2, 120.4)).status, 200);
}

// Raw request bytes never reach a reply: the bad parameter is named in escaped form,
// and the body stays valid UTF-8 JSON.
void TestService::badBytesNeverEchoed()
{
    for (const std::string key : {"%FF%FE", "\xff\xfe", "%1B%5B31m", "a%0Ab"}) {
        const Reply reply = get(port, "/regeocoding?l=33,120&" + key + "=1");
        QCOMPARE(reply.status, 400);
        QVERIFY2(isUtf8(reply.body) && isJson(reply.body), reply.body.c_str());
        QVERIFY2(reply.body.find('\xff') == std::string::npos && reply.body.find('\x1b') == std::string::npos,
                 reply.body.c_str());
        QVERIFY2(reply.body.find("unknown parameter") != std::string::npos, reply.body.c_str());
    }
}

void TestService::pipelinedRequestsInOrder()
{
    const double points[][2] = {{33.2, 120.4}, {39.9, 116.4}, {0.0, 0.0}, {31.2, 121.5}};
    std::string requests;
    for (const auto &p : points)
        requests += "GET " + query(p[0], p[1]) + " HTTP/1.1\r\nHost: x\r\n\r\n";
    requests += "GET /nowhere HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    const Socket fd = connectTo(port);
    sendAll(fd, requests);
    const std::string bytes = receiveAll(fd);
    closeSocket(fd);
    std::string expected;
    size_t at = 0;
    for (const auto &p : points) {
        const std::string body = replyJson(finder->find(p[0], p[1]));
        at = bytes.find(body, at);
        QVERIFY2(at != std::string::npos, qPrintable(QString::fromStdString(bytes)));
        at += body.size();
    }
    QVERIFY(bytes.find("404 Not Found", at) != std::string::npos);
}

void TestService::concurrentClients()
{
    constexpr int clients = 8;
    constexpr int perClient = 125;
    std::atomic<int> correct{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            std::mt19937_64 random(c);
            std::uniform_real_distribution<double> lat(20.0, 50.0);
            std::uniform_real_distribution<double> lon(80.0, 130.0);
            for (int i = 0; i < perClient; ++i) {
                const double qlat = lat(random);
                const double qlon = lon(random);
                const Reply reply = get(port, query(qlat, qlon));
                if (reply.status == 200 && reply.body == replyJson(finder->find(qlat, qlon)))
                    ++correct;
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    QCOMPARE(correct.load(), clients * perClient);
}

// Hundreds of connections that stay silent, drip a byte at a time or send garbage
// while normal clients are served; then the slow ones are closed by the service.
void TestService::slowClientsDoNotStarveOthers()
{
    std::vector<Socket> slow;
    for (int i = 0; i < 300; ++i) {
        const Socket fd = connectTo(port);
        QVERIFY(fd >= 0);
        slow.push_back(fd);
        if (i % 3 == 1)
            sendAll(fd, "GET /regeocoding?l=33");  // a request that never ends
    }
    std::atomic<bool> dripping{true};
    std::thread drip([&] {
        for (int round = 0; dripping; ++round) {
            for (size_t i = 0; i < slow.size(); i += 3)
                sendAll(slow[i], "x");
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    for (int i = 0; i < 200; ++i) {
        const Reply reply = get(port, query(33.2, 120.4));
        if (reply.status != 200) {
            dripping = false;
            drip.join();
            QFAIL("a normal request went unanswered");
        }
    }
    // Each slow connection ends at the service's deadline, dripping or not: an orderly
    // close, or a reset when a dripped byte arrived after the service's last read (the
    // kernel resets a socket closed with unread bytes). Either way the service closed it.
    int closed = 0;
    for (Socket fd : slow) {
        char buffer[256];
        long n;
        while ((n = receiveSome(fd, buffer, sizeof buffer)) > 0) {
        }
        closed += n == 0 || (n < 0 && testplatform::lastReceiveWasReset());
    }
    dripping = false;
    drip.join();
    QCOMPARE(closed, int(slow.size()));
    for (Socket fd : slow)
        closeSocket(fd);
}

// The service's standard error is a pipe nobody reads while the requests run (this
// test runs no event loop then): once the pipe and the log's queue of 4,096 lines are
// full, log lines are dropped, and the answers go on. The service says how many it
// dropped once the pipe is read again, which shows that it really filled.
void TestService::blockedLogDoesNotStopAnswers()
{
    // Only what the service says from now on counts: earlier tests may have filled it too.
    if (!testplatform::fullPipeHoldsWriter())
        QSKIP("here a pipe nobody reads never holds its writer back");
    const qsizetype said = service->output().size();
    for (int i = 0; i < 8000; ++i) {
        const Reply reply = get(port, query(33.2, 120.4));
        if (reply.status != 200)
            QFAIL(qPrintable(QStringLiteral("request %1 unanswered").arg(i)));
    }
    QTRY_VERIFY_WITH_TIMEOUT(service->output().indexOf("log lines dropped", said) >= 0, 10000);
}

void TestService::portInUse()
{
    ServiceProcess second;
    second.process().start(ServiceProcess::program(), {"--port", QString::number(port)});
    // It reads its data before it finds the port taken: under a sanitizer on a loaded
    // machine that takes longer than any fixed wait (ctest's time-out guards a hang).
    QVERIFY(second.process().waitForFinished(-1));
    QCOMPARE(second.process().exitCode(), 1);
    const QByteArray said = second.process().readAllStandardError();
    QVERIFY2(said.contains("cannot listen") && said.contains("in use"), said.constData());
}

// SIGTERM ends the service at once, whatever its clients are in the middle of: well
// within the deadline that would close them.
void TestService::stopsOnSignalWithSlowClients()
{
    if (!testplatform::stopsBySignal())
        QSKIP("Windows sends a console program no stop signal (the window ends its service at once)");
    std::vector<Socket> slow;
    for (int i = 0; i < 50; ++i) {
        slow.push_back(connectTo(port));
        sendAll(slow.back(), "GET /regeocoding?l=3");
    }
    QElapsedTimer timer;
    timer.start();
    service->process().terminate();
    QVERIFY(service->process().waitForFinished(10000));
    QVERIFY2(timer.elapsed() < 2500, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(service->process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(service->process().exitCode(), 0);
    for (Socket fd : slow)
        closeSocket(fd);
    QVERIFY(service->start());  // for the tests after this one
    port = service->port();
}

void TestService::refusesBadTables_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << QByteArray("<none>") << "cannot be opened";
    QTest::newRow("a folder") << QByteArray("<folder>") << "is a folder";
    QTest::newRow("malformed line") << QByteArray("# header\nA\tB\t120\t30\nC\tD\tx\t30\n") << ":3: longitude";
    QTest::newRow("not UTF-8") << QByteArray("# header\nA\tB\t120\t30\n\xC4\xE3\tD\t121\t30\n") << ":3: not UTF-8";
    QTest::newRow("bad outlines") << QByteArray("<outlines>A\t0,0 1,x\n") << ":1: an arc step";
}

void TestService::refusesBadTables()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const bool outlines = content.startsWith("<outlines>");
    if (outlines)
        content.remove(0, 10);
    QString path = dir.filePath(outlines ? "outlines.txt" : "places.tsv");
    if (content == "<folder>") {
        path = dir.path();
    } else if (content != "<none>") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QProcess bad;
    bad.start(ServiceProcess::program(), {"--port", "0", outlines ? "--outlines" : "--places", path});
    QVERIFY(bad.waitForFinished(-1));
    QCOMPARE(bad.exitCode(), 1);
    const QString error = QString::fromUtf8(bad.readAllStandardError());
    QVERIFY2(error.contains(path) && error.contains(message), qPrintable(error));
}

void TestService::refusesBadOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("empty port") << QStringList{"--port", ""};
    QTest::newRow("port with letters") << QStringList{"--port", "80x"};
    QTest::newRow("port beyond 65535") << QStringList{"--port", "65536"};
    QTest::newRow("port twice") << QStringList{"--port", "0", "--port", "0"};
    QTest::newRow("host twice") << QStringList{"--host", "127.0.0.1", "--host", "127.0.0.1", "--port", "0"};
    QTest::newRow("unknown option") << QStringList{"--threads", "2"};
}

// Refused before anything listens: a mistyped option never leaves a service on a port
// nobody asked for.
void TestService::refusesBadOptions()
{
    QFETCH(QStringList, arguments);
    QProcess bad;
    bad.start(ServiceProcess::program(), arguments);
    QVERIFY(bad.waitForFinished(-1));
    QCOMPARE(bad.exitCode(), 2);
    QVERIFY(!bad.readAllStandardError().contains("listening"));
}

QTEST_GUILESS_MAIN(TestService)
#include "tst_service.moc"
