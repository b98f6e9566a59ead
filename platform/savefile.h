#pragma once
#include <QSaveFile>

// Puts a QSaveFile's file in place only when every byte reached the disk. QSaveFile::commit()
// alone flushes its buffer without looking at the result: on a full disk it reports success
// and replaces the earlier file with a cut one. False leaves the earlier file as it was, the
// reason in file.errorString().
inline bool commitWhole(QSaveFile &file)
{
    return file.flush() && file.commit();
}

// Writes bytes to an open QSaveFile and puts the file in place, as commitWhole.
inline bool writeWhole(QSaveFile &file, const QByteArray &bytes)
{
    return file.write(bytes) == bytes.size() && commitWhole(file);
}
