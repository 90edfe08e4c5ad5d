// Times the answers of regeo-service over the shipped tables: the nearest centre point
// alone, and the containing county with the outlines, on random points over China's
// bounding box and on points inside counties.
// Usage: places_bench [PLACES-FILE [OUTLINES-FILE]]

#include "places.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

struct Query {
    double lat;
    double lon;
};

void timeQueries(const char *what, const std::vector<Query> &queries, const std::function<Nearest(Query)> &answer)
{
    int found = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const Query &q : queries)
        found += answer(q).place != nullptr;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-40s %zu queries: %6.2f us per query (%d answered)\n", what, queries.size(),
                seconds / queries.size() * 1e6, found);
}

}  // namespace

int main(int argc, char *argv[])
{
    const PlaceTable table = loadPlaceTable(argc > 1 ? argv[1] : PLACES_FILE);
    if (!table.error.empty()) {
        std::fprintf(stderr, "places table: %s\n", table.error.c_str());
        return 1;
    }
    const auto loadStart = std::chrono::steady_clock::now();
    const outlines::Outlines borders = outlines::loadOutlines(argc > 2 ? argv[2] : OUTLINES_FILE);
    if (!borders.error.empty()) {
        std::fprintf(stderr, "outlines: %s\n", borders.error.c_str());
        return 1;
    }
    const PlaceFinder finder(table.places, &borders);
    std::printf("outlines read and indexed in %.2f s (%zu counties)\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count(),
                borders.counties.size());

    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> lat(18.0, 53.0);
    std::uniform_real_distribution<double> lon(74.0, 134.0);
    std::vector<Query> anywhere(100000);
    for (Query &q : anywhere)
        q = {lat(random), lon(random)};
    // Counties' centre points, nudged by a couple of kilometres: points that mostly land
    // inside an outline, the case users meet.
    std::vector<Query> inside;
    std::normal_distribution<double> nudge(0.0, 0.02);
    while (inside.size() < 100000) {
        for (const outlines::Region &county : borders.counties) {
            inside.push_back({county.lat + nudge(random), county.lon + nudge(random)});
        }
    }
    inside.resize(100000);

    auto nearest = [&](Query q) { return findNearest(table.places, q.lat, q.lon); };
    auto county = [&](Query q) { return finder.find(q.lat, q.lon); };
    timeQueries("nearest centre, anywhere:", anywhere, nearest);
    timeQueries("containing county, anywhere:", anywhere, county);
    timeQueries("containing county, inside counties:", inside, county);
    return 0;
}
