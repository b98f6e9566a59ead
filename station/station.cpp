#include "station.h"
#include "dbconnection.h"

Station::Station() = default;
Station::~Station() = default;

namespace {
std::unique_ptr<Station> g_station;
}

Station &st()
{
    if (!g_station)
        g_station = std::make_unique<Station>();
    return *g_station;
}

void resetStation()
{
    g_station = std::make_unique<Station>();
}
