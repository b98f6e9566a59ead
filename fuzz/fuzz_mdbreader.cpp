// The Access catalogue reader in its guarded form: whatever the file holds, opening it and
// reading its first tables gives an answer or a ZhqError, within the time limit the reader sets
// its child process (plus the time to start and reap it).
#include "fuzzsupport.h"
#include "platform/mdbreader.h"
#include "platform/recordset.h"
#include "platform/zhqerror.h"

#include <QElapsedTimer>
#include <QFile>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzInit();
    // libFuzzer's own -timeout is 2 s: the reader must give up well before.
    MdbReader::setLimits({300, 64LL << 20});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzScratch() + QStringLiteral("/IDMSG.MDB");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fuzzFail("cannot write the scratch file", path);
    f.write(reinterpret_cast<const char *>(data), qint64(size));
    f.close();

    QElapsedTimer clock;
    clock.start();
    MdbReader reader;
    try {
        reader.open(path);
        const QStringList tables = reader.tableNames();
        for (qsizetype i = 0; i < tables.size() && i < 3; ++i)
            reader.readTable(tables[i]);
    } catch (const ZhqError &) {
    }
    // Each of up to four reads may take its whole limit.
    if (clock.elapsed() > 4 * 300 + 500)
        fuzzFail("the guarded reader did not keep to its time limit", QString::number(clock.elapsed()) + u" ms"_qs);
    return 0;
}
