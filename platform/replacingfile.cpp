/*
 * Writes into a temporary file and moves it over the target on commit. Callers go through open(),
 * write() and commit() in that order; system call failures leave their text in m_error, and
 * errorString() falls back to the file's own message.
 */
#include "platform/replacingfile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Read, not set and set back as umask() would: that would leave other threads' files open to
// all meanwhile.
mode_t newFileMode()
{
    // Stands when /proc cannot be read or shows no usable mask.
    mode_t mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // Octal: "0022" gives 022, and 0666 & ~022 is 0644.
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    mask = mode_t(value);
            }
        }
    }
    return 0666 & ~mask;
}
} // namespace

// Made afresh in the same folder (never through a link), so that rename() is atomic.
ReplacingFile::ReplacingFile(const QString &path)
    : m_path(path)
    , m_file(QFileInfo(path).absolutePath() + u"/."_qs + QFileInfo(path).fileName() + u".XXXXXX"_qs)
{
}

bool ReplacingFile::open()
{
    if (!m_file.open())
        return false;
    if (::fchmod(m_file.handle(), newFileMode()) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

qint64 ReplacingFile::write(const char *data, qint64 size)
{
    return m_file.write(data, size);
}

bool ReplacingFile::commit()
{
    // flush() hands Qt's buffer to the kernel and fsync() puts it on the disk. Both come before
    // the rename, or a crash could leave the name on a cut file.
    if (!m_file.flush() || ::fsync(m_file.handle()) != 0) {
        m_error = m_file.error() != QFileDevice::NoError ? m_file.errorString() : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_file.close();
    if (::rename(QFile::encodeName(m_file.fileName()).constData(), QFile::encodeName(m_path).constData()) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The temporary name is gone now. The earlier returns leave removal on, so a failed file goes
    // with the object.
    m_file.setAutoRemove(false);
    return true;
}

QString ReplacingFile::errorString() const
{
    return m_error.isEmpty() ? m_file.errorString() : m_error;
}
