#include "controls/dispelamsg.h"
#include "controls/elastic.h"
#include "platform/uihost.h"
#include "platform/wait.h"

#include <QPointer>
#include <QScopeGuard>

void DispElaMsg(ElasticPanel &panel, const QString &text, int beeps)
{
    panel.setCaption(text);
    panel.setFloodPercent(100);
    // The flood never outlasts the message, whatever happens meanwhile (the program may end).
    const auto unflood = qScopeGuard([guarded = QPointer<ElasticPanel>(&panel)] {
        if (guarded)
            guarded->setFloodPercent(0);
    });
    panel.repaint();
    ui().processEvents();
    for (int i = 0; i < beeps; ++i)
        ui().beep();
    Wait(0.2);
}
