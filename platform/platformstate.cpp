/*
 * Returns process-wide settings to their defaults through their owners; a new one needs its line
 * here, or one test's value carries over into the next.
 */
#include "platformstate.h"

#include "codepage.h"
#include "comport.h"
#include "ftpclient.h"
#include "mdbreader.h"
#include "networkstate.h"
#include "processinfo.h"
#include "uihost.h"

void resetPlatformForTests()
{
    CodePage::setLegacy(QString());
    ComPort::resetState();
    ProcessInfo::setProgramFolderForTest(QString());
    ProcessInfo::setExeNameForTest(QString());
    NetworkState::setOverrideForTest(std::nullopt);
    setUiHost(nullptr);
    MdbReader::setLimits({});
    FtpClient::setDefaultTimeoutsForTest(std::nullopt);
}
