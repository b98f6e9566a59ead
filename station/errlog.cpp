#include "station/errlog.h"

#include "platform/codepage.h"
#include "platform/zhqerror.h"
#include "station/station.h"

#include <QDateTime>
#include <QFile>

namespace {
QDateTime (*g_clock)() = nullptr;

QDateTime now()
{
    return g_clock ? g_clock() : QDateTime::currentDateTime();
}

void numberAndText(const std::exception &e, int &number, QString &description)
{
    if (const auto *z = dynamic_cast<const ZhqError *>(&e)) {
        number = z->number();
        description = z->description();
    } else {
        number = ErrNo::InvalidCall;
        description = QString::fromUtf8(e.what());
    }
}

// Opens, appends and closes, as other programs of the installation share the folder. Unbuffered,
// so that a failed write is known here and not retried on close; a record that does not fit
// whole (disk full) is cut off again, so the next one starts on a line of its own.
void append(const QString &path, const QString &text)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        throw ZhqError(ErrNo::FileAccess, QStringLiteral("無法開啟檔案 %1: %2").arg(path, f.errorString()));
    const qint64 before = f.size();
    const QByteArray bytes = CodePage::toLegacy(text);
    if (f.write(bytes) != bytes.size()) {
        const QString why = f.errorString();
        f.resize(before);
        throw ZhqError(ErrNo::DeviceIo, QStringLiteral("無法寫入檔案 %1: %2").arg(path, why));
    }
}

void appendRecord(const QString &errText)
{
    try {
        append(st().ErrFile,
               now().toString(QStringLiteral("'**記錄時間 - 'yy/MM/dd, HH:mm:ss' '")) + QStringLiteral("\r\n") + errText);
    } catch (const std::exception &) {
        // The error log is best effort: a record that cannot be written is lost.
    }
}

MsgAnswer report(const QString &location, int number, const QString &description)
{
    ui().beep();
    const QString text = ErrText(location, number, description);
    appendRecord(text);
    MsgAnswer answer = MsgAnswer::Ok;
    try {
        answer = ui().messageBox(text, MsgIcon::Exclamation, MsgButtons::Ok, kProgramTitle);
        ui().setWaitCursor(false);
    } catch (const std::exception &) {
        // Reporting a failure must not raise another one.
    }
    return answer;
}
}

QString ErrText(const QString &location, int number, const QString &description)
{
    const QString num = number < 0 ? QString::number(number) : u' ' + QString::number(number);
    return QStringLiteral("處理程序: (") + location + QStringLiteral(")\r\n")
        + QStringLiteral("執行錯誤, 代碼: ") + num + QStringLiteral("\r\n")
        + QStringLiteral("訊息: \r\n")
        + QStringLiteral("     ") + description + QStringLiteral("\r\n\r\n");
}

void ErrReport(const QString &location, int number, const QString &description)
{
    report(location, number, description);
}

void ErrReport(const QString &location, const std::exception &e)
{
    int number;
    QString description;
    numberAndText(e, number, description);
    report(location, number, description);
}

MsgAnswer ErrReportAnswer(const QString &location, const std::exception &e)
{
    int number;
    QString description;
    numberAndText(e, number, description);
    return report(location, number, description);
}

void ErrLog(const QString &location, int number, const QString &description)
{
    appendRecord(ErrText(location, number, description));
}

void ErrLog(const QString &location, const std::exception &e)
{
    int number;
    QString description;
    numberAndText(e, number, description);
    ErrLog(location, number, description);
}

void WriteLog(const QString &text, const QString &file)
{
    try {
        append(file.isEmpty() ? st().LogFile : file,
               now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" => ") + text + QStringLiteral("\r\n"));
    } catch (const std::exception &e) {
        ErrLog(QStringLiteral("WriteLog"), e);
    }
}

void setLogClockForTest(QDateTime (*clock)())
{
    g_clock = clock;
}
