/*
 * Paints the flooded caption at once, beeps and waits 0.2 seconds before a scope guard clears the
 * flood. Standard exceptions, including the one for a null panel, end in ReportCaught and do not
 * reach the caller.
 */
#include "dispelamsg.h"
#include "caughtreporter.h"
#include "elastic.h"
#include "uihost.h"
#include "wait.h"
#include "zhqerror.h"

#include <QPointer>
#include <QScopeGuard>

void DispElaMsg(ElasticPanel *panel, const QString &text, int beeps)
{
    try {
        if (!panel)
            throw ZhqError(ErrNo::ObjectNotSet, QStringLiteral("沒有指定訊息列"));
        panel->setCaption(text);
        panel->setFloodPercent(100);
        // The flood never outlasts the message, whatever happens meanwhile.
        const auto unflood = qScopeGuard([guarded = QPointer<ElasticPanel>(panel)] {
            // Null if the panel was destroyed before the guard runs.
            if (guarded)
                guarded->setFloodPercent(0);
        });
        panel->repaint();
        ui().processEvents();
        for (int i = 0; i < beeps; ++i)
            ui().beep();
        Wait(0.2);
    } catch (const std::exception &e) {
        ReportCaught(QStringLiteral("DispElaMsg"), e);
    }
}
