#pragma once
#include <QRectF>
#include <QString>
#include <QtGlobal>

// One thing drawn on a page of a print document. Positions are twips from the page's top
// left; a line runs from rect.topLeft() to rect.bottomRight().
struct PrintDocItem
{
    enum Kind : quint8 { Text, Line, Fill, Picture };

    Kind kind = Text;
    int flags = 0;      // Qt alignment (and wrap) flags of a text
    int font = -1;      // index into the document's fonts (texts)
    int picture = -1;   // index into the document's pictures
    quint32 rgb = 0;    // colour of a fill or a line, 0xRRGGBB
    QRectF rect;
    QString text;
};
