#pragma once
#include <QString>
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>

// Shared by the fuzz targets: a Qt application on the offscreen platform, the station's logs
// in a scratch folder of the process, text drawn from the fuzzer's bytes, and findings.

// Once per process; call from LLVMFuzzerInitialize. Installs a UI host that answers every box
// with OK and keeps the text of the last error box.
void fuzzInit();
// The text of the last box since the previous call (empty when none), and forgets it.
QString fuzzTakeBox();
// A folder of this process, removed at exit.
QString fuzzScratch();
// UTF-8 text of at most maxBytes bytes (invalid sequences read as U+FFFD).
QString fuzzText(FuzzedDataProvider &fdp, size_t maxBytes = 64);
QString fuzzRest(FuzzedDataProvider &fdp);
// A property failed: what and the detail to stderr, then abort, so libFuzzer keeps the input.
[[noreturn]] void fuzzFail(const char *what, const QString &detail);
