/*
 * Decides whether the program may run for the user handed over through the settings store, and
 * hides the buttons that user's group has no right to. SetRight takes the identity, connects to
 * the menu database, looks up the user and then the group's right record for this program, and
 * leaves at the first check that fails. The window is touched after the last check, so a refusal
 * leaves it unchanged. The identity stays in the station state for the rest of the program.
 */
#include "startup/setright.h"

#include <QWidget>

#include <memory>

#include "database/basadodb.h"
#include "database/menuusers.h"
#include "database/msgcatalog.h"
#include "database/sqltext.h"
#include "platform/dbconnection.h"
#include "platform/recordset.h"
#include "platform/settingsstore.h"
#include "station/errlog.h"
#include "station/station.h"

namespace {

using namespace HandOver;
const QString kDevIdentity = QStringLiteral("IDKIT");

// A null column reads as empty, which is neither "N" nor "Y": a null RFlag does not refuse the
// run, while a null in any other flag hides its buttons.
QString flag(const Recordset &rs, const char *column)
{
    const QVariant v = rs.value(QString::fromLatin1(column));
    return v.isNull() ? QString() : v.toString();
}

// Ties one flag column of the right record to the object names of the widgets it controls; one
// flag can govern several, as QFlag does.
struct Governed
{
    const char *flag;
    QStringList controls;
};

// The order in which the flags are applied.
const Governed kGoverned[] = {
    {"AFlag", {QStringLiteral("cmdAddNew")}},
    {"QFlag", {QStringLiteral("cmdQuery"), QStringLiteral("cmdBrowse")}},
    {"UFlag", {QStringLiteral("cmdUpdate")}},
    {"DFlag", {QStringLiteral("cmdDelete")}},
    {"PFlag", {QStringLiteral("cmdPrint")}},
};

} // namespace

bool SetRight(const QString &progId, QString &reason, QWidget *window)
{
    // Stays false until every check has passed, so an exception on the way counts as a refusal.
    bool result = false;
    try {
        reason.clear();
        const QString menuConn = SettingsStore::get(kApp, kSection, kConnKey);

        // This path returns before the hand-over is blanked, with no database lookup and no button
        // hidden.
        if (ChkDevIDE()) {
            st().GrpID = kDevIdentity;
            st().UserID = kDevIdentity;
            return true;
        }

        st().GrpID = SettingsStore::get(kApp, kSection, kGrpKey);
        st().UserID = SettingsStore::get(kApp, kSection, kUserKey);
        // Blanked once all three values are read, so a hand-over serves a single start; blanking
        // earlier would lose them.
        SettingsStore::blank(kApp, kSection, {kConnKey, kGrpKey, kUserKey});

        // Released on return: the program keeps no link to the menu database.
        std::unique_ptr<DbConnection> menu;
        // Main passes st().MsgBuf as reason, so the text set here is also what Main extends with
        // its closing line.
        if (!ConnectADO(menuConn, menu)) {
            // The hand-over text may carry the menu database's password: never show it.
            st().MsgBuf = IDMSG(QStringLiteral("Connect_IDMENU_Fail")) + QStringLiteral("\r\n") + MaskConnStr(menuConn);
            ui().messageBox(st().MsgBuf, MsgIcon::Critical, MsgButtons::Ok);
            return result;
        }

        const Recordset user = menu->query(QStringLiteral("Select * from ID_User ") + QStringLiteral(" Where UserID = ")
                                           + QuotStr(st().UserID));
        if (user.eof()) {
            reason = LocalMsg(QStringLiteral("ErrorNoUserRec"));
            return result;
        }

        // Rights belong to the group, not the user. The program name is upper-cased for the
        // comparison, whatever the case of the executable's name.
        const Recordset right = menu->query(QStringLiteral("Select * from ID_Right ") + QStringLiteral(" Where GrpID = ")
                                            + QuotStr(st().GrpID) + QStringLiteral(" And APID = ") + QuotStr(st().APID)
                                            + QStringLiteral(" And ProgID = ") + QuotStr(progId).toUpper());
        if (right.eof()) {
            reason = LocalMsg(QStringLiteral("ErrorNoRightRec"));
            return result;
        }

        if (flag(right, "RFlag") == u"N") {
            reason = LocalMsg(QStringLiteral("ErrorNoRunRight"));
            return result;
        }

        if (window) {
            for (const Governed &g : kGoverned) {
                // Anything but an exact "Y" hides the buttons. A name not found in the window is
                // skipped, and nothing here shows a button again.
                if (flag(right, g.flag) == u"Y")
                    continue;
                for (const QString &name : g.controls)
                    if (auto *control = window->findChild<QWidget *>(name))
                        control->setVisible(false);
            }
        }
        result = true;
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("SetRight"), e);
    }
    return result;
}
