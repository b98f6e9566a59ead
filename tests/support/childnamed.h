#pragma once
#include <QObject>
#include <QString>
#include <QtGlobal>

// The descendant of parent of type T with the object name name. Windows keep their widgets
// private, so tests reach them this way; a missing one stops the test program with its name
// rather than crashing on a null pointer.
template <class T>
T *child(const QObject &parent, const QString &name)
{
    T *found = parent.findChild<T *>(name);
    if (!found)
        qFatal("%s has no %s named %s", qPrintable(parent.objectName()), T::staticMetaObject.className(),
               qPrintable(name));
    return found;
}
