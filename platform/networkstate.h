#pragma once
#include <optional>

namespace NetworkState {
// Whether any network connection (other than loopback) is up.
bool isUp();
// Tests fix the answer; nullopt asks the system again.
void setOverrideForTest(std::optional<bool> up);
}
