#include "platform/networkstate.h"

#include <ifaddrs.h>
#include <net/if.h>

namespace {
std::optional<bool> g_override;
}

bool NetworkState::isUp()
{
    if (g_override)
        return *g_override;
    // getifaddrs rather than Qt Network, whose libraries the program would otherwise load at
    // every start for this one question.
    ifaddrs *all = nullptr;
    if (getifaddrs(&all) != 0)
        return false;
    bool up = false;
    for (const ifaddrs *i = all; i && !up; i = i->ifa_next) {
        const unsigned f = i->ifa_flags;
        up = (f & IFF_UP) && (f & IFF_RUNNING) && !(f & IFF_LOOPBACK);
    }
    freeifaddrs(all);
    return up;
}

void NetworkState::setOverrideForTest(std::optional<bool> up)
{
    g_override = up;
}
