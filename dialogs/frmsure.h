#pragma once
#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class Recordset;
class Sheet;

// The program's own modal message box: a message, one or two buttons and optionally a
// list of records turned on their side. One instance is reused; every call sets it up.
class frmSure : public QDialog
{
    Q_OBJECT

public:
    explicit frmSure(QWidget *parent = nullptr);

    // pvReturn "N" (any case): OK only; otherwise OK and Cancel. True for OK; closing the
    // window by its frame or Esc answers false.
    bool SHOWMSG(const QString &pvMsg, const QString &pvTitle, const QString &pvReturn = QStringLiteral("N"),
                 Recordset *pRST = nullptr, const QString &pvButtonOKTitle = QStringLiteral("確定"),
                 const QString &pvButtonCancelTitle = QStringLiteral("取消"), bool pbShortSize = false);
    // One row per field (name in the fixed first column), one column per record from the current one.
    void PickRST(Recordset &pRST);

    // Outer height in twips set by the last call (4200 or 5910).
    int outerHeightTwips() const { return m_outerTwips; }
    Sheet *list() const { return m_fgList; }
    // The message as given (line ends as LF), before it is broken into lines that fit.
    QString messageText() const;

    // Outer height less client height, in twips, where the window system reports no frame.
    static constexpr int kFrameTwips = 510;

private:
    void layoutPanels();

    QFrame *m_upper;
    QFrame *m_ela1;
    QScrollArea *m_msgScroll;
    QLabel *m_elaMsg;
    QFrame *m_elaList;
    Sheet *m_fgList;
    QFrame *m_elaSure;
    QPushButton *m_cmdOK;
    QPushButton *m_cmdCancel;
    QString m_message;
    bool m_answer = false;
    int m_outerTwips = 5910;
};
