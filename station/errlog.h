#pragma once
#include <QString>
#include <exception>

#include "platform/uihost.h"

// The error convention: a routine catches std::exception, reports it under its fixed
// location name and returns what its result held. ZhqError carries number and description;
// any other std::exception is reported with the number 5 and its what() text.

// Beep, error-log record, warning box with the error text, normal pointer.
void ErrReport(const QString &location, const std::exception &e);
void ErrReport(const QString &location, int number, const QString &description);
// As ErrReport; returns the box's answer (always OK).
MsgAnswer ErrReportAnswer(const QString &location, const std::exception &e);
// The error-log record only, silently.
void ErrLog(const QString &location, const std::exception &e);
void ErrLog(const QString &location, int number, const QString &description);
// A run-log line in LogFile, or in file when given. Never fails to its caller.
void WriteLog(const QString &text, const QString &file = QString());

// The error text ("處理程序: (...)" ...) that both the record and the box carry.
QString ErrText(const QString &location, int number, const QString &description);

// The clock that stamps log lines and records; tests fix it. nullptr restores the
// system clock.
class QDateTime;
void setLogClockForTest(QDateTime (*clock)());
