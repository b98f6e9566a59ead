#include "platform/connectiontext.h"

#include <QRegularExpression>
#include <algorithm>
#include <QStringList>
#include <functional>
#include <iterator>
#include <utility>

namespace ConnectionText {

QList<Entry> parse(const QString &text)
{
    QList<Entry> out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && (text[i] == u';' || text[i].isSpace()))
            ++i;
        if (i >= n)
            break;
        const qsizetype keyStart = i;
        while (i < n && text[i] != u'=' && text[i] != u';')
            ++i;
        Entry e;
        e.key = text.mid(keyStart, i - keyStart).trimmed();
        if (i >= n || text[i] == u';') {
            e.valueStart = e.valueEnd = i;
            out.append(e);
            continue;
        }
        ++i;  // '='
        while (i < n && text[i] == u' ')
            ++i;
        e.valueStart = i;
        if (i < n && (text[i] == u'"' || text[i] == u'\'' || text[i] == u'{')) {
            // ODBC's braces quote like ADO's quotes, "}}" standing for "}".
            e.braced = text[i] == u'{';
            const QChar q = e.braced ? QChar(u'}') : text[i];
            ++i;
            QString v;
            while (i < n) {
                if (text[i] == q) {
                    if (i + 1 < n && text[i + 1] == q) {
                        v += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                v += text[i++];
            }
            e.value = v;
            e.valueEnd = i;
            while (i < n && text[i] != u';')
                ++i;
        } else {
            while (i < n && text[i] != u';')
                ++i;
            qsizetype end = i;
            while (end > e.valueStart && text[end - 1].isSpace())
                --end;
            e.value = text.mid(e.valueStart, end - e.valueStart);
            e.valueEnd = end;
        }
        out.append(e);
    }
    return out;
}

QString normalKey(const QString &key)
{
    return key.simplified().toLower();
}

QString value(const QList<Entry> &entries, std::initializer_list<const char16_t *> names)
{
    for (const char16_t *name : names)
        for (const auto &e : entries)
            if (normalKey(e.key) == QStringView(name))
                return e.value;
    return {};
}

namespace {

bool isPasswordKey(const QString &key)
{
    const QString k = normalKey(key);
    return k == u"pwd" || k.contains(u"password");
}

// Connection texts inside values are read this deep; "a=a=a=..." would otherwise recurse once
// per entry. Deeper, a value that may hold a password entry is masked whole.
constexpr int kMaxDepth = 4;

bool mayHoldPassword(const QString &value)
{
    return value.contains(u'=')
           && (value.contains(u"pwd", Qt::CaseInsensitive) || value.contains(u"password", Qt::CaseInsensitive));
}

// A value may hold a connection text of its own (Extended Properties="DSN=..;PWD=.."):
// passwords are masked at every depth, and a changed inner text is quoted again as written.
QString maskText(const QString &text, int depth)
{
    QString out = text;
    const auto entries = parse(text);
    // Right to left, so earlier spans stay valid.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        if (it->valueEnd <= it->valueStart)
            continue;
        QString masked;
        if (isPasswordKey(it->key) || (depth >= kMaxDepth && mayHoldPassword(it->value))) {
            masked = QStringLiteral("****");
        } else if (depth < kMaxDepth && it->value.contains(u'=')) {
            const QString inner = maskText(it->value, depth + 1);
            if (inner == it->value)
                continue;
            const QChar open = text[it->valueStart];
            if (open == u'{')
                masked = u'{' + QString(inner).replace(u"}"_qs, u"}}"_qs) + u'}';
            else if (open == u'"' || open == u'\'')
                masked = open + QString(inner).replace(open, QString(2, open)) + open;
            else
                masked = inner;
        } else {
            continue;
        }
        out.replace(it->valueStart, it->valueEnd - it->valueStart, masked);
    }
    return out;
}

void collectPasswords(const QString &text, int depth, QStringList &out)
{
    for (const auto &e : parse(text)) {
        if (isPasswordKey(e.key) || (depth >= kMaxDepth && mayHoldPassword(e.value)))
            out << e.value;
        else if (depth < kMaxDepth && e.value.contains(u'='))
            collectPasswords(e.value, depth + 1, out);
    }
}

// ODBC values holding separators go in braces, as do values written in braces: braced once.
QString odbcValue(const QString &v, bool braced = false)
{
    if (braced || v.contains(u';') || v.startsWith(u'{') || v.contains(u'=') || v != v.trimmed())
        return u'{' + QString(v).replace(u"}"_qs, u"}}"_qs) + u'}';
    return v;
}

// The ODBC text of an MSDASQL connection: ADO's own keys dropped or renamed to ODBC's, the
// provider string (Extended Properties) unpacked in place. A key given twice keeps its first
// value, as ODBC drivers read it.
QString odbcTextOf(const QList<Entry> &entries)
{
    static const QStringList adoOnly = {u"provider"_qs, u"persist security info"_qs, u"ole db services"_qs,
                                        u"prompt"_qs, u"mode"_qs, u"connect timeout"_qs};
    static const QList<QPair<QString, QString>> renamed = {{u"user id"_qs, u"UID"_qs},
                                                           {u"password"_qs, u"PWD"_qs},
                                                           {u"data source"_qs, u"DSN"_qs},
                                                           {u"initial catalog"_qs, u"DATABASE"_qs}};
    QStringList parts;
    QStringList seen;
    std::function<void(const QList<Entry> &, bool)> add = [&](const QList<Entry> &list, bool nested) {
        for (const auto &e : list) {
            const QString k = normalKey(e.key);
            if (k.isEmpty() || adoOnly.contains(k))
                continue;
            if (k == u"extended properties" && !nested) {
                add(parse(e.value), true);
                continue;
            }
            QString key = e.key.trimmed();
            for (const auto &[ado, odbc] : renamed)
                if (k == ado)
                    key = odbc;
            if (seen.contains(key.toUpper()))
                continue;
            seen << key.toUpper();
            parts << key + u'=' + odbcValue(e.value, e.braced);
        }
    };
    add(entries, false);
    return parts.join(u';');
}
// What every provider's mapping reads: the names ADO, ODBC and libpq give them.
struct Common
{
    QString source;
    QString catalog;
    QString user;
    QString password;
};

using MapFn = void (*)(const QList<Entry> &entries, const Common &common, DriverTarget &target);

void mapSqliteFile(const QList<Entry> &, const Common &common, DriverTarget &target)
{
    target.driver = QStringLiteral("QSQLITE");
    target.sqlitePath = common.source;
}

// Data Source = host[:port]; a Port entry wins over the port written there.
void mapPostgres(const QList<Entry> &entries, const Common &common, DriverTarget &target)
{
    target.driver = QStringLiteral("QPSQL");
    target.host = common.source;
    if (const auto colon = target.host.lastIndexOf(u':'); colon > 0 && !target.host.contains(u']')) {
        bool ok = false;
        target.port = target.host.mid(colon + 1).toInt(&ok);
        if (!ok)
            target.port = -1;
        target.host = target.host.left(colon);
    }
    const QString portEntry = value(entries, {u"port"});
    if (!portEntry.isEmpty())
        target.port = portEntry.toInt();
    target.database = common.catalog;
    target.user = common.user;
    target.password = common.password;
}

void mapOdbc(const QList<Entry> &entries, const Common &, DriverTarget &target)
{
    target.driver = QStringLiteral("QODBC");
    target.odbcText = odbcTextOf(entries);
}

// SQL Server through Debian's FreeTDS ODBC driver, Data Source = host[,port]. A client of
// SQL Server's own would take this row's place.
void mapSqlServer(const QList<Entry> &, const Common &common, DriverTarget &target)
{
    target.driver = QStringLiteral("QODBC");
    QString host = common.source, port;
    if (const auto comma = host.indexOf(u','); comma >= 0) {
        port = host.mid(comma + 1).trimmed();
        host = host.left(comma).trimmed();
    }
    // Anything but digits after the comma would add entries of its own to the ODBC text.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!port.isEmpty() && !digits.match(port).hasMatch())
        target.refusal = ZhqError(ErrNo::ProviderError, QStringLiteral("連線字串的 Data Source 連接埠不是數字, 無法連線"));
    QStringList parts{QStringLiteral("DRIVER={FreeTDS}"), u"SERVER="_qs + odbcValue(host)};
    if (!port.isEmpty() && !target.refusal)
        parts << u"PORT="_qs + port;
    if (!common.catalog.isEmpty())
        parts << u"DATABASE="_qs + odbcValue(common.catalog);
    parts << u"UID="_qs + odbcValue(common.user) << u"PWD="_qs + odbcValue(common.password)
          << QStringLiteral("TDS_Version=7.4") << QStringLiteral("ClientCharset=UTF-8");
    target.odbcText = parts.join(u';');
}

void refuseOracle(const QList<Entry> &, const Common &, DriverTarget &target)
{
    target.refusal = ZhqError(ErrNo::ProviderNotFound,
                              QStringLiteral("找不到提供者 %1: 此系統沒有 Oracle 用戶端, 無法開啟 Oracle 資料庫").arg(target.provider));
}

struct ProviderRow
{
    const char16_t *name;  // lower case
    bool anywhere;         // the name may stand anywhere in the Provider entry, else at its start
    MapFn map;
};

// The first row whose name the Provider entry holds decides; a provider no row names has no
// driver here.
constexpr ProviderRow kProviders[] = {
    {u"sqlite", false, mapSqliteFile},
    {u"postgresql", true, mapPostgres},
    // Jet and ACE open only SQLite files here; an Access file is refused when opened.
    {u"microsoft.jet.oledb", false, mapSqliteFile},
    {u"microsoft.ace.oledb", false, mapSqliteFile},
    {u"msdasql", false, mapOdbc},
    {u"sqloledb", false, mapSqlServer},
    {u"sqlncli", false, mapSqlServer},
    {u"msoledbsql", false, mapSqlServer},
    {u"msdaora", false, refuseOracle},
};

} // namespace

DriverTarget mapToDriver(const QString &connText)
{
    const QList<Entry> entries = parse(connText);
    DriverTarget target;
    target.provider = value(entries, {u"provider"});
    if (target.provider.isEmpty())
        target.provider = QStringLiteral("MSDASQL");  // ADO's default provider
    const Common common{value(entries, {u"data source", u"server", u"host"}),
                        value(entries, {u"initial catalog", u"database"}),
                        value(entries, {u"user id", u"uid", u"user", u"user name"}),
                        value(entries, {u"password", u"pwd"})};
    const QString prov = target.provider.toLower();
    const auto row = std::find_if(std::begin(kProviders), std::end(kProviders), [&prov](const ProviderRow &r) {
        return r.anywhere ? prov.contains(QStringView(r.name)) : prov.startsWith(QStringView(r.name));
    });
    if (row == std::end(kProviders))
        target.refusal = ZhqError(ErrNo::ProviderNotFound, QStringLiteral("找不到提供者 %1, 可能未正確安裝").arg(target.provider));
    else
        row->map(entries, common, target);
    return target;
}

// A driver may echo what it was given; no password leaves in an error text. Passwords of one or
// two characters would mask half the text and tell nothing.
ZhqError withoutPasswords(const ZhqError &err, const QString &connText)
{
    QStringList passwords;
    collectPasswords(connText, 0, passwords);
    QString text = err.description();
    for (const QString &pw : std::as_const(passwords))
        if (pw.size() >= 3)
            text.replace(pw, QStringLiteral("****"));
    return text == err.description() ? err : ZhqError(err.number(), text);
}

} // namespace ConnectionText

QString MaskConnStr(const QString &connText)
{
    return ConnectionText::maskText(connText, 0);
}
