/*
 * Undoes the process-wide settings by handing each module's own setter its empty or default value,
 * so that one test's settings don't carry over into the next.
 */
#include "platform/platformstate.h"

#include "platform/codepage.h"
#include "platform/comport.h"
#include "platform/ftpclient.h"
#include "platform/mdbreader.h"
#include "platform/networkstate.h"
#include "platform/processinfo.h"
#include "platform/uihost.h"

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
