// regeo-service over real HTTP on loopback: answers, refusals, load and misbehaving
// clients. The service is started by a ctest fixture on SERVICE_PORT.

#include "places.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>

namespace {

int connectToService()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(SERVICE_PORT);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct Reply {
    int status = 0;
    std::string body;
};

// Sends raw bytes on a fresh connection and reads the reply until the server closes.
Reply exchange(const std::string &request)
{
    Reply reply;
    const int fd = connectToService();
    if (fd < 0)
        return reply;
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        bytes.append(buffer, size_t(n));
    ::close(fd);
    if (bytes.rfind("HTTP/1.1 ", 0) == 0)
        reply.status = std::atoi(bytes.c_str() + 9);
    const size_t bodyStart = bytes.find("\r\n\r\n");
    if (bodyStart != std::string::npos)
        reply.body = bytes.substr(bodyStart + 4);
    return reply;
}

Reply get(const std::string &target)
{
    return exchange("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

std::string query(double lat, double lon)
{
    char target[128];
    std::snprintf(target, sizeof target, "/regeocoding?l=%.17g,%.17g&type=010", lat, lon);
    return target;
}

}  // namespace

class TestService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void samplePoint();
    void nothingNear();
    void refusals_data();
    void refusals();
    void otherMethods();
    void oversizedRequestLine();
    void concurrentClients();
    void misbehavingClientsDoNotBlockOthers();
    void refusesBadTables_data();
    void refusesBadTables();
    void stopsOnSignal();

private:
    PlaceTable table;
};

void TestService::initTestCase()
{
    table = loadPlaceTable(PLACES_FILE);
    QVERIFY(table.error.empty());
}

void TestService::samplePoint()
{
    const Reply reply = get("/regeocoding?l=33.221934158969795,120.42039060875399&type=010");
    QCOMPARE(reply.status, 200);
    const QJsonObject first =
        QJsonDocument::fromJson(QByteArray::fromStdString(reply.body)).object()["addrList"].toArray()[0].toObject();
    QCOMPARE(first["admName"].toString(), QString("江苏省盐城市"));
    QCOMPARE(first["name"].toString(), QString("大丰区"));
    QVERIFY(first["distance"].isDouble());
    const double distance = first["distance"].toDouble();
    QCOMPARE(distance, std::round(distance));
    QVERIFY(distance > 1000 && distance < 20000);
}

void TestService::nothingNear()
{
    const QString none = QStringLiteral("{\"addrList\":[{\"admName\":\"\",\"name\":\"\",\"distance\":0}]}");
    for (const std::string &target : {query(0.0, 0.0), query(30.0, 125.0)}) {
        const Reply reply = get(target);
        QCOMPARE(reply.status, 200);
        QCOMPARE(QString::fromStdString(reply.body), none);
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
    QTest::newRow("other path") << "/geocoding?l=33,120" << 404;
    QTest::newRow("root") << "/" << 404;
}

void TestService::refusals()
{
    QFETCH(QString, target);
    QFETCH(int, status);
    const Reply reply = get(target.toStdString());
    QCOMPARE(reply.status, status);
    QVERIFY2(QJsonDocument::fromJson(QByteArray::fromStdString(reply.body)).object().contains("error"),
             reply.body.c_str());
}

void TestService::otherMethods()
{
    for (const char *method : {"POST", "PUT", "DELETE"}) {
        const Reply reply = exchange(std::string(method)
                                     + " /regeocoding?l=33,120&type=010 HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n"
                                       "Connection: close\r\n\r\n{}");
        QCOMPARE(reply.status, 405);
    }
}

void TestService::oversizedRequestLine()
{
    const Reply reply = get("/regeocoding?l=" + std::string(20000, '1') + ",1&type=010");
    QVERIFY2(reply.status >= 400 && reply.status < 500, qPrintable(QString::number(reply.status)));
    QCOMPARE(get(query(33.2, 120.4)).status, 200);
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
                const Reply reply = get(query(qlat, qlon));
                const std::string expected = replyJson(findNearest(table.places, qlat, qlon));
                if (reply.status == 200 && reply.body == expected)
                    ++correct;
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    QCOMPARE(correct.load(), clients * perClient);
}

void TestService::misbehavingClientsDoNotBlockOthers()
{
    std::vector<int> bad;
    for (int i = 0; i < 4; ++i) {
        const int fd = connectToService();
        QVERIFY(fd >= 0);
        bad.push_back(fd);
    }
    const std::string garbage = "\x16\x03\x01 not http at all\r\n\r\n";
    ::send(bad[0], garbage.data(), garbage.size(), MSG_NOSIGNAL);
    const std::string half = "GET /regeocoding?l=33,120&type=010 HTTP/1.1\r\nHost: x\r\n";
    ::send(bad[1], half.data(), half.size(), MSG_NOSIGNAL);
    // bad[2] and bad[3] stay silent and open.

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 5; ++i)
        QCOMPARE(get(query(33.2, 120.4)).status, 200);
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));

    char buffer[64];
    const ssize_t n = ::recv(bad[0], buffer, sizeof buffer - 1, 0);
    QVERIFY(n > 0);
    buffer[n] = '\0';
    QVERIFY2(std::strstr(buffer, " 400 "), buffer);
    for (int fd : bad)
        ::close(fd);
}

void TestService::refusesBadTables_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << QByteArray() << "cannot be opened";
    QTest::newRow("malformed line") << QByteArray("# header\nA\tB\t120\t30\nC\tD\tx\t30\n") << ":3: longitude";
}

void TestService::refusesBadTables()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath("places.tsv");
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QProcess service;
    service.start(SERVICE_PROGRAM, {"--port", "0", "--places", path});
    QVERIFY(service.waitForFinished(5000));
    QCOMPARE(service.exitCode(), 1);
    const QString error = QString::fromUtf8(service.readAllStandardError());
    QVERIFY2(error.contains(path) && error.contains(message), qPrintable(error));
}

void TestService::stopsOnSignal()
{
    QProcess service;
    service.start(SERVICE_PROGRAM, {"--port", QString::number(SERVICE_PORT + 1)});
    QVERIFY(service.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += service.readAllStandardError()).contains("listening"), 5000);
    service.terminate();
    QVERIFY(service.waitForFinished(5000));
    QCOMPARE(service.exitStatus(), QProcess::NormalExit);
    QCOMPARE(service.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestService)
#include "tst_service.moc"
