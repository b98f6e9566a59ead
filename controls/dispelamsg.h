#pragma once
#include <QString>

class ElasticPanel;

// Shows a short notice on a status-line panel: the text stays, the panel floods for a moment
// (repainted, taking no input meanwhile) and the station beeps beeps times (none for 0 or less).
void DispElaMsg(ElasticPanel &panel, const QString &text, int beeps = 2);
