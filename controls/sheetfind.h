#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <vector>

class Sheet;

// Finds a material among a sheet's rows by its number or by part of its number or name,
// matched case- and width-blind (full-width "ＡＢ１" finds "ab1"). Reads the sheet's own
// cells: a folded index of the two columns is built at the first find after the rows or those
// columns changed, so a load pays for it once however many finds follow. A find is one
// substring search of the folded column, anchored on the text's rarest character.
class SheetFind : public QObject
{
    Q_OBJECT
public:
    struct Match
    {
        int row = -1;              // sheet row; -1 when none
        bool exactNumber = false;  // the row's number is the text itself
    };

    // numberCol may be -1: the rows are found by name alone.
    SheetFind(Sheet *sheet, int numberCol, int nameCol, QObject *parent = nullptr);

    // The first match at or after fromRow (a sheet row), wrapping past the last row to the
    // first body row. Rows whose number is the text are the only matches when there is one;
    // otherwise rows whose number or name holds it. Blank text matches nothing.
    Match find(QStringView text, int fromRow);

    // The folded form both sides are compared in.
    static QString fold(QStringView text);

    // Drops the index; the next find builds it again.
    void invalidate() { m_valid = false; }
    bool isIndexed() const { return m_valid; }

private:
    void build();
    // First body index >= from (and < to) whose text in hay holds needle; -1 when none.
    static int next(const QString &hay, const QList<qsizetype> &starts, const std::vector<quint32> &counts,
                    QStringView needle, int from, int to, bool whole);

    QPointer<Sheet> m_sheet;
    int m_numberCol;
    int m_nameCol;
    bool m_valid = false;
    int m_firstRow = 0;   // sheet row of body index 0
    int m_rowCount = 0;   // body rows indexed
    // Each row's folded text followed by '\n'; the numbers also start with one, so that
    // "\n" + number + "\n" finds a whole number.
    QString m_names;
    QString m_numbers;
    QList<qsizetype> m_nameStarts;
    QList<qsizetype> m_numberStarts;
    // How often each character stands in each string.
    std::vector<quint32> m_nameCounts;
    std::vector<quint32> m_numberCounts;
};
