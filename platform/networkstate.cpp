#include "networkstate.h"

#include <QNetworkInterface>

namespace {
std::optional<bool> g_override;
}

bool NetworkState::isUp()
{
    if (g_override)
        return *g_override;
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : all) {
        const auto f = iface.flags();
        if (f.testFlag(QNetworkInterface::IsUp) && f.testFlag(QNetworkInterface::IsRunning)
            && !f.testFlag(QNetworkInterface::IsLoopBack))
            return true;
    }
    return false;
}

void NetworkState::setOverrideForTest(std::optional<bool> up)
{
    g_override = up;
}
