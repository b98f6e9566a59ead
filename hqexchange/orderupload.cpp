/*
 * Exports one day's order rows as a comma-separated text file and exchanges files with
 * headquarters over FTP. SendOrderToHq drives it: fetch, query, write, send, and a failure after
 * the fetch ends the run with a message. The query and the file name are built from the same
 * storage date, so content and name agree. SaveRST2CSV takes the recordset, sorts its columns into
 * a few kinds and lets the field helpers turn each value into text that cannot break a line apart.
 */
#include "database/sqltext.h"
#include "hqexchange/orderupload.h"
#include "platform/codepage.h"
#include "platform/dbconnection.h"
#include "platform/numval.h"
#include "platform/processinfo.h"
#include "platform/recordset.h"
#include "platform/replacingfile.h"
#include "platform/uihost.h"
#include "platform/zhqerror.h"
#include "station/errlog.h"
#include "station/initglobal.h"
#include "station/station.h"

#include <QDateTime>
#include <QFileInfo>

namespace {
enum class Kind { Text, Date, Number, Other };

// Sorts by the declared column type, not by a value. Char counts as text, while SChar and UChar
// count as small numbers.
Kind kindOf(const QMetaType &type)
{
    switch (type.id()) {
    case QMetaType::QString:
    case QMetaType::QChar:
    case QMetaType::Char:
        return Kind::Text;
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return Kind::Date;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return Kind::Number;
    default:
        return Kind::Other;
    }
}

// Headquarters cuts lines at every comma: a comma or a line break inside a value would shift
// the fields after it.
QString oneField(QString text)
{
    text.replace(u',', QChar(0xFF0C));
    // The pair goes first, so that "a\r\nb" becomes "a b"; replacing the single characters first
    // would leave two blanks.
    text.replace(u"\r\n"_qs, u" "_qs);
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

// Null or empty gives a bare NULL without quotes. Text that ReadDate cannot read is still sent,
// quoted as it stands, rather than lost.
QString dateField(const QVariant &value)
{
    const QString text = value.isNull() ? QString() : value.toString();
    if (text.isEmpty())
        return QStringLiteral("NULL");
    QDateTime dt;
    // A time has no day of its own, so it gets 1899-12-30, day zero of OLE dates: 08:05 goes out
    // as 1899/12/30 08:05:00.
    if (value.typeId() == QMetaType::QTime)
        dt = QDateTime(QDate(1899, 12, 30), value.toTime());
    else if (const auto read = ReadDate(value))
        dt = *read;
    if (!dt.isValid())
        return QuotStr(oneField(text));
    return QuotStr(dt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
}

// The column's kind decides the form even for a null: 0 for a number, NULL for a date. Other kinds
// go out unquoted, with only commas and line breaks replaced.
QString field(const QVariant &value, Kind kind)
{
    switch (kind) {
    case Kind::Text:
        return QuotStr(oneField(value.isNull() ? QString() : value.toString()));
    case Kind::Date:
        return dateField(value);
    case Kind::Number:
        return value.isNull() ? QStringLiteral("0") : NumText(NumVal(value.toString()));
    case Kind::Other:
        break;
    }
    return oneField(value.isNull() ? QString() : value.toString());
}

const QString kMessageTitle = QStringLiteral("訊息視窗");

// Overwrites the shared st().MsgBuf, so a text kept there earlier is gone after the call.
void showSure(const QString &msg, const QString &ret)
{
    st().MsgBuf = msg;
    SureArgs args;
    args.msg = st().MsgBuf;
    args.title = kMessageTitle;
    args.ret = ret;
    ui().showSure(args);
}
} // namespace

// The store id is selected as a constant and is not part of the Where clause. RNo only sorts and
// is not a column of the result.
QString OrderFileQuery(const QString &storageDate, const QString &storeId)
{
    return QStringLiteral("SELECT ") + QuotStr(storeId) + QStringLiteral(" as StoreID, ")
           + QStringLiteral(" OrderDate, OrderNo, MatName,") + QStringLiteral(" Qty , Remark")
           + QStringLiteral(" From MATORDER") + QStringLiteral(" Where ") + QuotDay(QStringLiteral("OrderDate"), storageDate)
           + QStringLiteral(" ORDER BY RNo");
}

// Removes only slashes: "2024/03/05" with store "A01" gives "DDMO20240305_A01.txt".
QString OrderFileName(const QString &storageDate, const QString &storeId)
{
    QString day = storageDate;
    day.remove(u'/');
    return QStringLiteral("DDMO") + day + u'_' + storeId + QStringLiteral(".txt");
}

QString DatFolder()
{
    return ProcessInfo::programFolder() + QStringLiteral("/../DAT");
}

bool SaveRST2CSV(Recordset &rst, const QString &path)
{
    bool result = false;
    try {
        // Checked before the file is opened, so an empty result leaves a file already at path as
        // it was.
        if (rst.eof())
            return result;
        // Not QSaveFile: it writes through a symbolic link to its target, outside the folder.
        ReplacingFile file(path);
        if (!file.open())
            throw ZhqError(ErrNo::FileAccess, QStringLiteral("無法寫入檔案 %1: %2").arg(path, file.errorString()));
        // kinds starts at the first column written, hence the index i - first below: with RNO
        // skipped, column 3 uses kinds[2].
        const int first = rst.fieldCount() > 0 && rst.fields().first().compare(u"RNO", Qt::CaseInsensitive) == 0 ? 1 : 0;
        QList<Kind> kinds;
        QStringList header;
        for (int i = first; i < rst.fieldCount(); ++i) {
            header << rst.fields()[i];
            kinds << kindOf(rst.fieldType(i));
        }
        QString text = header.join(u',') + u"\r\n"_qs;
        for (; !rst.eof(); rst.moveNext()) {
            QStringList values;
            for (int i = first; i < rst.fieldCount(); ++i)
                values << field(rst.value(i), kinds[i - first]);
            text += values.join(u',') + u"\r\n"_qs;
        }
        const QByteArray bytes = CodePage::toLegacy(text);
        // The order matters: commit runs only after every byte was written, and a short write or
        // failed commit throws to the handler below, which leaves result false.
        if (file.write(bytes.constData(), bytes.size()) != bytes.size() || !file.commit())
            throw ZhqError(ErrNo::FileAccess, QStringLiteral("無法寫入檔案 %1: %2").arg(path, file.errorString()));
        result = true;
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("SaveRST2CSV"), e);
    }
    return result;
}

bool FolderExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

void SendOrderToHq(DbConnection &conn, const QString &dateText, const QString &storeId, const QString &datFolder,
                   const std::function<void(const QString &)> &notice, const FtpStatusLine &progress)
{
    try {
        QString fileList;
        QString rtnMsg;
        QStringList fetched;
        // A failed fetch does not stop the upload; ZMFTPGet has logged its message, and no box
        // shows it here.
        if (ZMFTPGet(datFolder, QStringLiteral("MatOrder*.txt"), fileList, rtnMsg, progress, &fetched)) {
            // A list, not one line: a few dated names already overrun any box's width.
            st().MsgBuf = QStringLiteral("收到配送檔: %1 個").arg(fetched.size());
            ui().showFileList(kMessageTitle, st().MsgBuf, fetched);
        }

        const QString storageDate = DBDateSave(dateText);
        Recordset rst = conn.query(OrderFileQuery(storageDate, storeId));
        if (rst.eof()) {
            if (notice)
                notice(QStringLiteral("沒有當日訂貨資料"));
            return;
        }
        if (!FolderExists(datFolder)) {
            showSure(QStringLiteral("資料夾不存在!\r\n") + datFolder, QStringLiteral("Y"));
            return;
        }
        const QString name = OrderFileName(storageDate, storeId);
        const QString path = datFolder + u'/' + name;
        if (!SaveRST2CSV(rst, path)) {
            showSure(QStringLiteral("分店訂貨資料檔產生失敗!"), QStringLiteral("Y"));
            return;
        }
        if (!FileExists(path)) {
            showSure(QStringLiteral("分店訂貨資料檔不存在!\r\n") + name, QStringLiteral("Y"));
            return;
        }
        // ZMFTPSend sets this text only on a failure it can name, so a message left by the fetch
        // could otherwise appear as the send's.
        rtnMsg.clear();
        if (ZMFTPSend(path, name, rtnMsg, progress))
            showSure(QStringLiteral("傳送訂貨檔完成:") + name, QStringLiteral("N"));
        else
            showSure(rtnMsg, QStringLiteral("N"));
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("fmZM0217_cmdSendZHQ_Click"), e);
    }
}
