#pragma once
#include <QString>
#include <QTemporaryFile>

// Writes a file beside its final name and renames it into place once every byte is on the
// disk: nobody sees half a file, a failure leaves the earlier file as it was, and a symbolic
// link at the name is replaced, never written through. The file gets the permissions a new
// file gets (0666 less the umask), not a temporary file's.
class ReplacingFile
{
public:
    explicit ReplacingFile(const QString &path);
    bool open();
    qint64 write(const char *data, qint64 size);
    // Puts the file in place; false leaves the name as it was, the reason in errorString().
    bool commit();
    QString errorString() const;

private:
    QString m_path;
    QTemporaryFile m_file;   // removed unless committed
    QString m_error;
};
