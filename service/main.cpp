// regeo-service: a small reverse-geocoding service that answers the nearest-place
// request of the window, offline, from a table of named places.
//
// The server is Boost.Beast on Asio, event-driven on one thread: a connection costs a
// few kilobytes, not a thread, so slow and idle clients cannot starve the others. Each
// request must arrive whole within requestDeadline, however slowly it drips; each reply
// must be taken within writeDeadline. Past the connection limit a new connection gets
// a 503 and is closed at once. Requests on one connection are answered in order, so
// pipelining works. Every reply is JSON of this file's own making, in valid UTF-8.

#include "common/platform.h"
#include "common/standardfiles.h"
#include "outlines/datafile.h"
#include "places.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

const char usage[] =
    "Usage: regeo-service [--host ADDR] [--port N] [--places FILE] [--outlines FILE] [--parent PID]\n"
    "Answers GET /regeocoding?l=LAT,LON&type=010 as JSON with the county the point lies\n"
    "in (by its outline), or the county whose outline lies nearest within 100 km, or the\n"
    "nearest named place within 100 km. Listens on 127.0.0.1:8765 by default; --port 0\n"
    "takes a free port, and the port taken is printed. Stops on SIGINT or SIGTERM, and\n"
    "with --parent when that process ends (the window that started it).\n";

// A whole request, first byte to last header, must arrive within this.
constexpr auto requestDeadline = std::chrono::seconds(3);
// A reply must be taken by the client within this.
constexpr auto writeDeadline = std::chrono::seconds(5);
// Request line and headers; no valid request comes near this.
constexpr std::uint32_t headerLimit = 8 * 1024;
// Descriptors kept back from the connection limit for the listener, the log and the
// table.
constexpr long reservedDescriptors = 64;
// Log lines waiting to be written; beyond, lines are dropped rather than waited for.
constexpr std::size_t logQueueLimit = 4096;

// Bytes as they may safely reach a log or a reply: printable ASCII as it is, everything
// else (control characters, escape sequences, line breaks, non-ASCII and invalid
// bytes) as \xNN.
std::string escaped(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
            out += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            out += hex;
        }
    }
    return out;
}

// Writes log lines on a thread of its own, so that a log nobody reads (a full pipe, a
// terminal on hold) never holds up an answer: when the queue is full, lines are dropped
// and counted.
class Log
{
public:
    static Log &instance()
    {
        // Never destroyed: the writer may still be blocked in a write when the process ends.
        static Log *log = new Log;
        return *log;
    }

    void line(std::string text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (broken)
            return;
        if (queue.size() >= logQueueLimit) {
            ++dropped;
            return;
        }
        queue.push_back(std::move(text));
        // The writer takes everything queued at once; only an idle one needs waking.
        if (queue.size() == 1 && !writing)
            wake.notify_one();
    }

    // Waits up to timeout for the queue to be written.
    void drain(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex);
        drained.wait_for(lock, timeout, [&] { return queue.empty() && !writing; });
    }

private:
    Log()
    {
        std::thread([this] { run(); }).detach();
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return !queue.empty() || dropped > 0; });
            std::string text;
            for (const std::string &line : queue)
                (text += line) += '\n';
            queue.clear();
            if (dropped > 0) {
                text += "regeo-service: " + std::to_string(dropped) + " log lines dropped\n";
                dropped = 0;
            }
            writing = true;
            lock.unlock();
            const bool ok = writeAll(text);
            lock.lock();
            writing = false;
            if (!ok) {
                // Nowhere to write: stop trying, keep nothing.
                broken = true;
                queue.clear();
            }
            if (queue.empty())
                drained.notify_all();
            if (broken)
                return;
        }
    }

    static bool writeAll(const std::string &text)
    {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += std::size_t(n);
        }
        return true;
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable drained;
    std::deque<std::string> queue;
    std::size_t dropped = 0;
    bool writing = false;
    bool broken = false;
};

// Decodes %XX escapes and '+' as a space; false for a malformed escape.
bool percentDecode(std::string_view in, std::string *out)
{
    out->clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '+') {
            *out += ' ';
        } else if (c == '%') {
            if (i + 2 >= in.size())
                return false;
            const auto hex = [](char h) {
                return h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
            };
            const int high = hex(in[i + 1]);
            const int low = hex(in[i + 2]);
            if (high < 0 || low < 0)
                return false;
            *out += char(high * 16 + low);
            i += 2;
        } else {
            *out += c;
        }
    }
    return true;
}

struct Answer {
    http::status status;
    std::string body;
};

Answer refuse(http::status status, const std::string &message)
{
    return Answer{status, errorJson(message)};
}

// The answer to one request, from the method and the target alone.
Answer answer(http::verb method, std::string_view target, const PlaceFinder &places)
{
    if (method != http::verb::get && method != http::verb::head)
        return refuse(http::status::method_not_allowed, "method not allowed");
    const std::size_t question = target.find('?');
    const std::string_view path = target.substr(0, question);
    if (path != "/regeocoding")
        return refuse(http::status::not_found, "not found");

    std::string l;
    int lCount = 0;
    int typeCount = 0;
    std::string type;
    std::string_view query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty())
            continue;
        const std::size_t equals = pair.find('=');
        std::string key, value;
        if (!percentDecode(pair.substr(0, equals), &key)
            || !percentDecode(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1), &value))
            return refuse(http::status::bad_request, "malformed escape in the query");
        if (key == "l") {
            ++lCount;
            l = value;
        } else if (key == "type") {
            ++typeCount;
            type = value;
        } else {
            return refuse(http::status::bad_request, "unknown parameter \"" + escaped(key) + "\"");
        }
    }
    if (lCount != 1)
        return refuse(http::status::bad_request, "exactly one \"l\" is required");
    if (typeCount > 1 || (typeCount == 1 && type != "010"))
        return refuse(http::status::bad_request, "\"type\" must be 010");
    const Location location = parseLocation(l);
    if (!location.ok)
        return refuse(http::status::bad_request, location.error);
    return Answer{http::status::ok, replyJson(places.find(location.lat, location.lon))};
}

struct Server {
    const PlaceFinder &places;
    std::atomic<long> connections{0};
    long connectionLimit;
};

// One connection: requests read one at a time, each against its deadline, each reply
// written before the next request is read.
class Session : public std::enable_shared_from_this<Session>
{
public:
    Session(tcp::socket &&socket, const tcp::endpoint &remote, Server &server)
        : stream(std::move(socket)), server(server), peer(remote.address().to_string())
    {
        ++server.connections;
    }
    ~Session() { --server.connections; }

    void start()
    {
        net::dispatch(stream.get_executor(), [self = shared_from_this()] { self->readRequest(); });
    }

private:
    void readRequest()
    {
        parser.emplace();
        parser->header_limit(headerLimit);
        stream.expires_after(requestDeadline);
        http::async_read_header(stream, buffer, *parser,
                                [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRequest(ec); });
    }

    void onRequest(beast::error_code ec)
    {
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::eof
            || ec == net::error::connection_reset || ec == net::error::operation_aborted) {
            return close();
        }
        if (ec) {
            // Not HTTP, or more header than any request needs: say so, then hang up.
            const bool tooLarge = ec == http::error::header_limit || ec == http::error::buffer_overflow;
            Log::instance().line(peer + " - - " + (tooLarge ? "431" : "400") + " " + escaped(ec.message()));
            return reply(tooLarge ? refuse(http::status::request_header_fields_too_large, "request too large")
                                  : refuse(http::status::bad_request, "bad request"),
                         false, false);
        }
        const auto &request = parser->get();
        const std::string_view target(request.target().data(), request.target().size());
        Answer a = answer(request.method(), target, server.places);
        // A body is never read: a request that came with one ends the connection.
        const bool keepAlive = request.keep_alive() && parser->is_done();
        Log::instance().line(peer + " " + escaped(std::string(request.method_string())) + " "
                             + escaped(target) + " " + std::to_string(int(a.status)));
        reply(std::move(a), keepAlive, request.method() == http::verb::head, request.version());
    }

    // An HTTP/1.0 client keeps the connection only when told so, in its own version.
    void reply(Answer a, bool keepAlive, bool head, unsigned version = 11)
    {
        auto response = std::make_shared<http::response<http::string_body>>(a.status, version);
        response->set(http::field::server, "regeo-service");
        response->set(http::field::content_type, "application/json; charset=utf-8");
        if (a.status == http::status::method_not_allowed)
            response->set(http::field::allow, "GET, HEAD");
        response->keep_alive(keepAlive);
        response->body() = std::move(a.body);
        response->prepare_payload();
        if (head)
            response->body().clear();  // the length stays that of the body a GET gets
        stream.expires_after(writeDeadline);
        auto done = [self = shared_from_this(), response, keepAlive](beast::error_code ec, std::size_t) {
            if (ec || !keepAlive)
                return self->close();
            self->readRequest();
        };
        if (head) {
            auto serializer = std::make_shared<http::response_serializer<http::string_body>>(*response);
            serializer->split(true);
            http::async_write_header(stream, *serializer, [done, serializer](beast::error_code ec, std::size_t n) { done(ec, n); });
        } else {
            http::async_write(stream, *response, std::move(done));
        }
    }

    void close()
    {
        stream.close();
    }

    beast::tcp_stream stream;
    beast::flat_buffer buffer{2 * headerLimit};
    std::optional<http::request_parser<http::empty_body>> parser;
    Server &server;
    std::string peer;
};

// Accepts connections while there is room, and turns the rest away at once.
class Listener : public std::enable_shared_from_this<Listener>
{
public:
    Listener(net::io_context &context, tcp::acceptor &&acceptor, Server &server)
        : context(context), acceptor(std::move(acceptor)), retry(context), server(server)
    {
    }

    void accept()
    {
        acceptor.async_accept(context, remote,
                              [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
                                  self->onAccept(ec, std::move(socket));
                              });
    }

private:
    void onAccept(beast::error_code ec, tcp::socket socket)
    {
        if (ec == net::error::operation_aborted || !acceptor.is_open())
            return;
        if (ec) {
            // Out of descriptors, say: try again shortly rather than spin.
            retry.expires_after(std::chrono::milliseconds(50));
            retry.async_wait([self = shared_from_this()](beast::error_code) { self->accept(); });
            return;
        }
        if (server.connections.load() >= server.connectionLimit) {
            static const std::string body = errorJson("too many connections");
            static const std::string busy = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json; "
                                            "charset=utf-8\r\nContent-Length: "
                                            + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            beast::error_code ignored;
            socket.non_blocking(true, ignored);
            socket.write_some(net::buffer(busy), ignored);
            socket.close(ignored);
        } else {
            std::make_shared<Session>(std::move(socket), remote, server)->start();
        }
        accept();
    }

    net::io_context &context;
    tcp::acceptor acceptor;
    tcp::endpoint remote;  // of the connection being accepted
    net::steady_timer retry;
    Server &server;
};

// The first line of text that is not valid UTF-8, or 0.
std::size_t firstLineNotUtf8(std::string_view text)
{
    std::size_t line = 1;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n')
            ++line;
        std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xe ? 3 : (byte >> 3) == 0x1e ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return line;
        std::uint32_t code = length == 1 ? byte : byte & (0x7f >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return line;
            code = (code << 6) | (next & 0x3f);
        }
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return line;
        i += length;
    }
    return 0;
}

// The text of a data file at path, or the reason it cannot be used, naming the line
// where there is one: a folder, an unreadable file, bytes that are not UTF-8.
bool readDataFile(const std::string &path, std::string *text, std::string *error)
{
    if (platform::fileKind(path) == platform::FileKind::Folder) {
        *error = " is a folder, not a data file";
        return false;
    }
    const std::unique_ptr<std::istream> in = platform::openInputStream(path);
    if (!in) {
        *error = std::string(" cannot be opened: ") + std::strerror(errno);
        return false;
    }
    std::ostringstream bytes;
    bytes << in->rdbuf();
    if (in->bad()) {
        *error = " cannot be read";
        return false;
    }
    *text = bytes.str();
    if (const std::size_t line = firstLineNotUtf8(*text)) {
        *error = ":" + std::to_string(line) + ": not UTF-8 text";
        return false;
    }
    return true;
}

PlaceTable loadTable(const std::string &path)
{
    PlaceTable table;
    std::string text;
    if (!readDataFile(path, &text, &table.error))
        return table;
    table = parsePlaceTable(text);
    if (!table.error.empty())
        table.error = ":" + table.error;
    return table;
}

outlines::Outlines loadBorders(const std::string &path)
{
    outlines::Outlines borders;
    std::string text;
    if (!readDataFile(path, &text, &borders.error))
        return borders;
    borders = outlines::parseOutlines(text);
    if (!borders.error.empty())
        borders.error = ":" + borders.error;
    return borders;
}


// The system's limit of the listen queue.
int listenBacklog()
{
    std::ifstream in("/proc/sys/net/core/somaxconn");
    int value = 0;
    return in >> value && value > 0 ? value : SOMAXCONN;
}

}  // namespace

int main(int argc, char *argv[])
{
    reopenIfClosed(STDIN_FILENO, O_RDONLY);
    reopenIfClosed(STDOUT_FILENO, O_WRONLY);
    reopenIfClosed(STDERR_FILENO, O_WRONLY);
    platform::ignoreBrokenPipes();

    std::string host = "127.0.0.1";
    int port = 8765;
    std::string placesFile = outlines::dataFile("places.tsv");
    std::string outlinesFile = outlines::dataFile("outlines.txt");
    std::set<std::string> given;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg.rfind("--", 0) == 0 && arg != "--help" && !given.insert(arg).second) {
            std::fprintf(stderr, "regeo-service: %s given twice\n", escaped(arg).c_str());
            return 2;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (arg == "--host" && hasValue) {
            host = argv[++i];
        } else if (arg == "--port" && hasValue) {
            char *end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (argv[i][0] == '\0' || *end != '\0' || value < 0 || value > 65535) {
                std::fprintf(stderr, "regeo-service: bad port %s\n", argv[i]);
                return 2;
            }
            port = int(value);
        } else if (arg == "--places" && hasValue) {
            placesFile = argv[++i];
        } else if (arg == "--outlines" && hasValue) {
            outlinesFile = argv[++i];
        } else if (arg == "--parent" && hasValue) {
            char *end = nullptr;
            const long long parent = std::strtoll(argv[++i], &end, 10);
            if (argv[i][0] == '\0' || *end != '\0' || parent <= 0) {
                std::fprintf(stderr, "regeo-service: bad process id %s\n", escaped(argv[i]).c_str());
                return 2;
            }
            platform::endWithParent(parent);
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }

    const PlaceTable table = loadTable(placesFile);
    if (!table.error.empty()) {
        std::fprintf(stderr, "regeo-service: places table %s%s\n", escaped(placesFile).c_str(), table.error.c_str());
        return 1;
    }
    const outlines::Outlines borders = loadBorders(outlinesFile);
    if (!borders.error.empty()) {
        std::fprintf(stderr, "regeo-service: outlines %s%s\n", escaped(outlinesFile).c_str(), borders.error.c_str());
        return 1;
    }
    const PlaceFinder finder(table.places, &borders);

    beast::error_code ec;
    const net::ip::address address = net::ip::make_address(host, ec);
    if (ec) {
        std::fprintf(stderr, "regeo-service: bad host address %s\n", escaped(host).c_str());
        return 2;
    }
    // Outlives the context, whose destruction ends the last connections.
    Server server{finder, {}, platform::connectionLimit(reservedDescriptors)};
    // One thread: its clients are on the same machine, and on two cores a second thread
    // costs more in handing work across than it gains (bench/service-load.py measured
    // 15,500 against 12,000 requests a second at concurrency 50). The hint of one lets
    // Asio drop its locks.
    net::io_context context(1);
    tcp::acceptor acceptor(context);
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    acceptor.open(endpoint.protocol(), ec);
    if (!ec)
        platform::prepareListener(static_cast<std::intptr_t>(acceptor.native_handle()));
    if (!ec)
        acceptor.bind(endpoint, ec);
    if (!ec)
        acceptor.listen(listenBacklog(), ec);
    if (ec) {
        // Said the same on both systems; the system's own words (in its code page on
        // Windows) for the rest.
        const std::string reason = ec == net::error::address_in_use ? std::string("address in use") : ec.message();
        std::fprintf(stderr, "regeo-service: cannot listen on %s:%d: %s\n", escaped(host).c_str(), port, reason.c_str());
        return 1;
    }
    const unsigned short bound = acceptor.local_endpoint().port();

    auto listener = std::make_shared<Listener>(context, std::move(acceptor), server);
    listener->accept();

    net::signal_set stopSignals(context, SIGINT, SIGTERM);
    int stoppedBy = 0;
    stopSignals.async_wait([&](beast::error_code, int signal) {
        // Whatever the clients are doing: the connections end with the context.
        stoppedBy = signal;
        context.stop();
    });

    const std::string shownHost = address.is_v6() ? "[" + host + "]" : host;
    Log::instance().line("regeo-service: listening on http://" + shownHost + ":" + std::to_string(bound) + " with "
                         + std::to_string(table.places.size()) + " places from " + escaped(placesFile) + " and "
                         + std::to_string(borders.counties.size()) + " county outlines from " + escaped(outlinesFile)
                         + ", up to " + std::to_string(server.connectionLimit) + " connections");

    context.run();

    Log::instance().line("regeo-service: stopping on signal " + std::to_string(stoppedBy));
    Log::instance().drain(std::chrono::milliseconds(200));
    return 0;
}
