// The legacy code page: decoding any bytes, and text that the code page can hold surviving the
// way out and back.
#include "fuzzsupport.h"
#include "platform/codepage.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider fdp(data, size);
    const char *const pages[] = {"", "CP950", "BIG5-HKSCS", "GB18030", "CP1252", "UTF-16", "no-such-page"};
    const size_t page = fdp.ConsumeIntegralInRange<size_t>(0, std::size(pages) - 1);
    CodePage::setLegacy(QString::fromLatin1(pages[page]));
    const std::string raw = fdp.ConsumeRemainingBytesAsString();
    const QByteArray bytes = QByteArray::fromStdString(raw);

    bool legacy = false;
    const QString text = CodePage::fromFile(bytes, &legacy);
    const QString decoded = CodePage::fromLegacy(bytes);
    if (legacy && text != decoded)
        fuzzFail("a legacy file is not read as the legacy code page", text);
    // Decoded text that the code page can hold is written as it was read.
    if (CodePage::canEncode(decoded) && CodePage::fromLegacy(CodePage::toLegacy(decoded)) != decoded)
        fuzzFail("text the code page holds does not survive it", decoded);
    // Any text goes out: characters the code page lacks become '?', ASCII stays as it is.
    const QString utf8 = QString::fromUtf8(bytes);
    const QByteArray out = CodePage::toLegacy(utf8);
    bool ascii = true;
    for (const QChar c : utf8)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii && out != utf8.toLatin1())
        fuzzFail("ASCII text changed in the code page", utf8);
    return 0;
}
