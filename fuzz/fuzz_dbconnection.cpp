// Connection texts: parsing, the mapping onto a driver (a dry run, no server) and masking.
//
// The masking property, defined so that it can be checked honestly: the fuzzer builds a
// well-formed connection text (entries "key=value", values bare or quoted with ", ' or braces,
// quotes doubled inside, values that hold connection texts of their own, to any depth) with one
// entry under a password key at some depth. Whatever the password holds, the masked text must
// not contain it, unless the password also occurs in the text with that value masked: then it
// is not a secret this check can tell apart from the rest (e.g. the password "Data"), or the
// masked text is the same as with another password quoted alike (the password "=*", which the
// mask spells in "Password=****").
#include "fuzzsupport.h"
#include "platform/connectiontext.h"
#include "platform/dbconnection.h"
#include "platform/zhqerror.h"

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzInit();
    return 0;
}

namespace {
enum class Quote { Bare, Double, Single, Brace };

struct Node;
struct Entry
{
    QString key;
    Quote quote = Quote::Bare;
    QString leaf;                  // the value, unless inner or password
    std::unique_ptr<Node> inner;   // a connection text as the value
    bool password = false;         // the value is the password
};
struct Node
{
    std::vector<Entry> entries;
};

QString keyText(FuzzedDataProvider &fdp)
{
    QString key = fuzzText(fdp, 12);
    key.remove(u'=');
    key.remove(u';');
    return key;
}

QString quoted(const QString &value, Quote quote)
{
    switch (quote) {
    case Quote::Double:
        return u'"' + QString(value).replace(u"\""_qs, u"\"\""_qs) + u'"';
    case Quote::Single:
        return u'\'' + QString(value).replace(u"'"_qs, u"''"_qs) + u'\'';
    case Quote::Brace:
        return u'{' + QString(value).replace(u"}"_qs, u"}}"_qs) + u'}';
    case Quote::Bare:
        break;
    }
    // A bare value reads up to the next ';', without its outer white space.
    const bool bare = !value.contains(u';') && value == value.trimmed()
                      && !(value.startsWith(u'"') || value.startsWith(u'\'') || value.startsWith(u'{'));
    return bare ? value : quoted(value, Quote::Double);
}

std::unique_ptr<Node> build(FuzzedDataProvider &fdp, int depth, bool &passwordPlaced)
{
    auto node = std::make_unique<Node>();
    const int count = fdp.ConsumeIntegralInRange(1, 4);
    for (int i = 0; i < count && fdp.remaining_bytes() > 0; ++i) {
        Entry e;
        e.quote = Quote(fdp.ConsumeIntegralInRange(0, 3));
        const int kind = fdp.ConsumeIntegralInRange(0, 3);
        if (kind == 0 && !passwordPlaced) {
            e.key = fdp.PickValueInArray({u"Password"_qs, u"PWD"_qs, u" pwd "_qs, u"Jet OLEDB:Database Password"_qs});
            e.password = true;
            passwordPlaced = true;
        } else if (kind == 1 && depth < 8) {
            e.key = keyText(fdp);
            e.inner = build(fdp, depth + 1, passwordPlaced);
        } else {
            e.key = keyText(fdp);
            e.leaf = fuzzText(fdp, 16);
        }
        node->entries.push_back(std::move(e));
    }
    return node;
}

// The password with its blanks, quotes and separators kept and all its other characters changed:
// written with the same quoting, so only a password that shows changes the masked text.
QString otherPassword(const QString &password)
{
    QString other = password;
    for (QChar &c : other)
        if (!c.isSpace() && !QStringView(u";=\"'{}").contains(c))
            c = c == u'x' ? u'y' : u'x';
    return other;
}

QString render(const Node &node, const QString &password)
{
    QStringList parts;
    for (const Entry &e : node.entries) {
        const QString value = e.password ? password : e.inner ? render(*e.inner, password) : e.leaf;
        parts << e.key + u'=' + quoted(value, e.quote);
    }
    return parts.join(u';');
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider fdp(data, size);
    if (fdp.ConsumeBool()) {
        // Any text: parsed, mapped and masked without failing.
        const QString text = fuzzRest(fdp);
        DbConnection::parse(text);
        MaskConnStr(text);
        ConnectionText::mapToDriver(text);
        QStringList trace;
        DbConnection conn;
        conn.setTrace(&trace, true);
        try {
            conn.open(text);
            conn.provider();
            conn.driverName();
            conn.odbcText();
        } catch (const ZhqError &) {
        }
        return 0;
    }
    const QString password = fuzzText(fdp, 24);
    bool placed = false;
    const auto tree = build(fdp, 0, placed);
    if (!placed || password.isEmpty())
        return 0;
    const QString text = render(*tree, password);
    if (render(*tree, u"****"_qs).contains(password))
        return 0;
    const QString masked = MaskConnStr(text);
    // The mask can spell a password itself (the password "=*" in "Password=****"): a masked text
    // that is the same whatever the password holds shows nothing of it.
    if (masked.contains(password) && masked != MaskConnStr(render(*tree, otherPassword(password))))
        fuzzFail("the masked text shows the password", password + u"\n"_qs + text + u"\n->\n"_qs + masked);

    QStringList trace;
    DbConnection conn;
    conn.setTrace(&trace, true);
    try {
        conn.open(text);
    } catch (const ZhqError &e) {
        if (password.size() >= 3 && e.description().contains(password))
            fuzzFail("an error text shows the password", password + u"\n"_qs + e.description());
    }
    return 0;
}
