#include "inireader.h"

#include "codepage.h"

#include <QFile>
#include <exception>

QString ReadIni(const QString &path, const QString &section, const QString &key)
{
    try {
        QFile f(path);
        if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
            return {};
        const QString text = CodePage::fromFile(f.readAll());
        bool inSection = false;
        for (QStringView line : QStringView(text).split(u'\n')) {
            line = line.trimmed();
            if (line.isEmpty() || line.startsWith(u';'))
                continue;
            if (line.startsWith(u'[')) {
                const qsizetype close = line.indexOf(u']');
                if (close > 0) {
                    inSection = line.mid(1, close - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
                    continue;
                }
            }
            if (!inSection)
                continue;
            const qsizetype eq = line.indexOf(u'=');
            if (eq <= 0 || line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
                continue;
            return line.mid(eq + 1).trimmed().left(255).toString();
        }
    } catch (const std::exception &) {
        // Reading settings never fails to its caller.
    }
    return {};
}
