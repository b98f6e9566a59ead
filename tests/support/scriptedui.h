#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

#include "platform/uihost.h"

// A UI host for flow tests: records everything shown and answers from queues the test fills.
// An empty queue answers OK / Yes / false. endProgram throws ProgramEnded.
class ScriptedUi final : public UiHost
{
public:
    struct Box
    {
        QString text;
        MsgIcon icon;
        MsgButtons buttons;
        QString title;
    };
    // A file list box: its heading and the names, one a line.
    struct FileList
    {
        QString title;
        QString heading;
        QStringList names;
    };
    ScriptedUi();  // installs itself
    ~ScriptedUi() override;  // restores the previous host

    QList<Box> boxes;
    QList<SureArgs> sures;          // rst is not kept past the call
    QStringList notices;
    QList<FileList> fileLists;
    QStringList keypadHeads;
    QStringList runLog;             // run-log lines from below the station
    int beeps = 0;
    int endCode = -1;               // set when endProgram ran
    bool waitCursor = false;

    QList<MsgAnswer> boxAnswers;    // next answers of messageBox
    QList<bool> sureAnswers;
    // Keypad: nullopt = cancel, else the confirmed text.
    QList<std::optional<QString>> keypadAnswers;
    QList<std::optional<QString>> pickAnswers;   // nullopt = cancel
    QList<std::optional<QString>> dateAnswers;   // nullopt = cancel
    QStringList fileAnswers;                     // empty = cancel
    QStringList fileFilters;                     // the filter of every file dialog asked for
    std::function<void()> onProcessEvents;

    MsgAnswer messageBox(const QString &text, MsgIcon icon, MsgButtons buttons, const QString &title) override;
    void beep() override { ++beeps; }
    void setWaitCursor(bool wait) override { waitCursor = wait; }
    void processEvents() override;
    bool showSure(const SureArgs &args) override;
    bool showInput2(QString &inputText, const QString &head, const std::optional<QString> &defaultText) override;
    bool pickItem(Recordset &rst, QString &item) override;
    bool pickDate(const std::optional<QVariant> &date, QString &datePicked) override;
    void showNotice(const QString &msg, int seconds) override;
    void showFileList(const QString &title, const QString &heading, const QStringList &names) override;
    QString openFileName(const QString &title, const QString &filter, const QString &start) override;
    // Recorded in runLog and, as the program does, written by WriteLog.
    void writeRunLog(const QString &line) override;
    // As the program does: ErrReport, whose box is recorded like any other.
    void reportCaught(const QString &location, const std::exception &e) override;
    [[noreturn]] void endProgram(int code) override;

    // Every box text, sure message and file list (heading and names, one a line), by kind.
    QStringList shownTexts() const;

private:
    UiHost *m_previous = nullptr;
};
