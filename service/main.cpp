// regeo-service: a small reverse-geocoding service that answers the nearest-place
// request of the window, offline, from a table of named places.

#include "places.h"

#include <httplib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <pthread.h>
#include <unistd.h>

namespace {

const char usage[] =
    "Usage: regeo-service [--host ADDR] [--port N] [--places FILE]\n"
    "Answers GET /regeocoding?l=LAT,LON&type=010 with the nearest named place within\n"
    "100 km as JSON. Listens on 127.0.0.1:8765 by default.\n";

// Threads that serve connections; a few clients that stall or hold a connection open
// must not leave the others waiting.
constexpr size_t serverThreads = 32;

std::string defaultPlacesFile()
{
    // Installed next to the program's share folder; otherwise the table of the source
    // tree this program was built from.
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        std::string dir(self);
        dir.erase(dir.rfind('/'));
        const std::string installed = dir + "/" REGEO_INSTALLED_PLACES;
        if (::access(installed.c_str(), R_OK) == 0)
            return installed;
    }
    return REGEO_SOURCE_PLACES;
}

void sendJson(httplib::Response &res, int status, const std::string &body)
{
    res.status = status;
    res.set_content(body, "application/json; charset=utf-8");
}

}  // namespace

int main(int argc, char *argv[])
{
    std::string host = "127.0.0.1";
    int port = 8765;
    std::string placesFile = defaultPlacesFile();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (arg == "--host" && hasValue) {
            host = argv[++i];
        } else if (arg == "--port" && hasValue) {
            char *end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || value < 0 || value > 65535) {
                std::fprintf(stderr, "regeo-service: bad port %s\n", argv[i]);
                return 2;
            }
            port = int(value);
        } else if (arg == "--places" && hasValue) {
            placesFile = argv[++i];
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }

    const PlaceTable table = loadPlaceTable(placesFile);
    if (!table.error.empty()) {
        std::fprintf(stderr, "regeo-service: places table %s:%s\n", placesFile.c_str(), table.error.c_str());
        return 1;
    }

    // SIGINT and SIGTERM are taken by a waiting thread, not a handler, so stopping the
    // server happens outside signal context.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(serverThreads); };
    server.set_payload_max_length(4096);
    server.set_read_timeout(5, 0);
    server.set_write_timeout(5, 0);
    server.set_keep_alive_timeout(5);

    server.Get("/regeocoding", [&](const httplib::Request &req, httplib::Response &res) {
        for (const auto &param : req.params) {
            if (param.first != "l" && param.first != "type")
                return sendJson(res, 400, errorJson("unknown parameter \"" + param.first + "\""));
        }
        if (req.get_param_value_count("l") != 1)
            return sendJson(res, 400, errorJson("exactly one \"l\" is required"));
        if (req.get_param_value_count("type") > 1 || (req.has_param("type") && req.get_param_value("type") != "010"))
            return sendJson(res, 400, errorJson("\"type\" must be 010"));
        const Location location = parseLocation(req.get_param_value("l"));
        if (!location.ok)
            return sendJson(res, 400, errorJson(location.error));
        sendJson(res, 200, replyJson(findNearest(table.places, location.lat, location.lon)));
    });
    const auto notAllowed = [](const httplib::Request &, httplib::Response &res) {
        res.set_header("Allow", "GET");
        sendJson(res, 405, errorJson("method not allowed"));
    };
    server.Post("/regeocoding", notAllowed);
    server.Put("/regeocoding", notAllowed);
    server.Patch("/regeocoding", notAllowed);
    server.Delete("/regeocoding", notAllowed);
    server.Options("/regeocoding", notAllowed);
    server.set_error_handler([](const httplib::Request &, httplib::Response &res) {
        if (res.body.empty())
            sendJson(res, res.status, errorJson(res.status == 404 ? "not found" : "bad request"));
    });
    server.set_logger([](const httplib::Request &req, const httplib::Response &res) {
        std::fprintf(stderr, "%s %s %s%s%s %d\n", req.remote_addr.c_str(), req.method.c_str(), req.path.c_str(),
                     req.params.empty() ? "" : "?", req.params.empty() ? "" : req.target.substr(req.path.size() + 1).c_str(),
                     res.status);
    });

    if (!server.bind_to_port(host, port)) {
        std::fprintf(stderr, "regeo-service: cannot listen on %s:%d\n", host.c_str(), port);
        return 1;
    }
    std::thread listener([&] { server.listen_after_bind(); });
    std::fprintf(stderr, "regeo-service: listening on http://%s:%d with %zu places from %s\n", host.c_str(), port,
                 table.places.size(), placesFile.c_str());

    int signal = 0;
    sigwait(&stopSignals, &signal);
    std::fprintf(stderr, "regeo-service: stopping on signal %d\n", signal);
    server.stop();
    listener.join();
    return 0;
}
