/*
 * Gives the fuzz targets one windowless Qt application and a UI host that never waits for a
 * person. fuzzInit must run first, since it creates the scratch folder and installs the host.
 * Messages shown through that host land in g_box, where fuzzTakeBox collects them.
 */
#include "fuzzsupport.h"

#include "platform/uihost.h"
#include "platform/zhqerror.h"


#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {
std::unique_ptr<QTemporaryDir> g_scratch;
QString g_box;

class RecordingHost : public UiHost
{
public:
    MsgAnswer messageBox(const QString &text, MsgIcon, MsgButtons, const QString &) override
    {
        g_box = text;
        return MsgAnswer::Ok;
    }
    void beep() override {}
    void setWaitCursor(bool) override {}
    void processEvents() override {}
    bool showSure(const SureArgs &args) override
    {
        g_box = args.msg;
        return true;
    }
    bool showInput2(QString &, const QString &, const std::optional<QString> &) override { return false; }
    bool pickItem(Recordset &, QString &) override { return false; }
    bool pickDate(const std::optional<QVariant> &, QString &) override { return false; }
    void showNotice(const QString &msg, int) override { g_box = msg; }
    QString openFileName(const QString &, const QString &, const QString &) override { return {}; }
    // Throwing unwinds to the caller instead of ending the fuzzing process.
    [[noreturn]] void endProgram(int code) override { throw ProgramEnded{code}; }
};
} // namespace

void fuzzInit()
{
    if (qApp)
        return;
    // QApplication picks its platform plugin while it is constructed, so this has to be set
    // before.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    // QApplication keeps references to argc and argv, so they must outlive this function.
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives as long as the process
    g_scratch = std::make_unique<QTemporaryDir>();
    std::atexit([] { g_scratch.reset(); });
    static RecordingHost host;
    setUiHost(&host);
    qputenv("XDG_CONFIG_HOME", (g_scratch->path() + QStringLiteral("/config")).toLocal8Bit());
}

QString fuzzTakeBox()
{
    QString box;
    // The swap leaves g_box empty, so a second call with no box in between returns empty text.
    box.swap(g_box);
    return box;
}

QString fuzzScratch()
{
    return g_scratch->path();
}

QString fuzzText(FuzzedDataProvider &fdp, size_t maxBytes)
{
    const std::string bytes = fdp.ConsumeRandomLengthString(maxBytes);
    // The explicit length keeps a NUL byte inside the text from cutting it short.
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

QString fuzzRest(FuzzedDataProvider &fdp)
{
    const std::string bytes = fdp.ConsumeRemainingBytesAsString();
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

void fuzzFail(const char *what, const QString &detail)
{
    // Control characters escaped, so that a NUL or a line break inside the detail shows.
    QString shown;
    for (const QChar c : detail) {
        // A NUL shows as \x00 and a tab as \x09; line feeds stay, so a multi-line detail remains
        // readable.
        if (c.unicode() < 0x20 && c != u'\n')
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    std::fprintf(stderr, "PROPERTY FAILED: %s\n%s\n", what, shown.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}
