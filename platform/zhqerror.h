#pragma once
#include <QByteArray>
#include <QString>
#include <exception>

#include "platform/errnumbers.h"

// A failure inside a routine: the number and description that the error log and box show.
class ZhqError : public std::exception
{
public:
    ZhqError(int number, QString description);
    int number() const { return m_number; }
    const QString &description() const { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    int m_number;
    QString m_description;
    QByteArray m_what;
};

// Thrown by a non-exiting UI host when the program ends. Deliberately not a
// std::exception: routine handlers catch std::exception only, so an end passes through them.
struct ProgramEnded
{
    int code = 0;
};
