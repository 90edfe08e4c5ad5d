// Times the nearest-place search of regeo-service over the shipped table.
// Usage: places_bench [PLACES-FILE]

#include "places.h"

#include <chrono>
#include <cstdio>
#include <random>

int main(int argc, char *argv[])
{
    const PlaceTable table = loadPlaceTable(argc > 1 ? argv[1] : PLACES_FILE);
    if (!table.error.empty()) {
        std::fprintf(stderr, "places table: %s\n", table.error.c_str());
        return 1;
    }
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> lat(18.0, 53.0);
    std::uniform_real_distribution<double> lon(74.0, 134.0);
    constexpr int queries = 100000;
    int found = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < queries; ++i)
        found += findNearest(table.places, lat(random), lon(random)).place != nullptr;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d queries over %zu places: %.1f us per query (%d with a place within 100 km)\n", queries,
                table.places.size(), seconds / queries * 1e6, found);
    return 0;
}
