#pragma once

// The error numbers the program reports, as the Basic run-time, ADO and Jet numbered them, so
// that error boxes and the error log read as the store's support people know them.
namespace ErrNo {
// Run-time
constexpr int InvalidCall = 5;          // invalid procedure call or argument
constexpr int SubscriptOutOfRange = 9;  // a field a line does not have
constexpr int TypeMismatch = 13;
constexpr int DeviceIo = 57;            // a file that opened could not be written
constexpr int InputPastEnd = 62;        // a line read past the end of a file
constexpr int FileAccess = 75;          // path/file access error
constexpr int PathNotFound = 76;
constexpr int ObjectNotSet = 91;        // object variable not set: no store connection, no message line
constexpr int Printer = 482;
// Jet
constexpr int NoCurrentRecord = 3021;
constexpr int JetFileNotFound = 3024;
constexpr int JetDamaged = 3049;
constexpr int JetTableNotFound = 3078;
constexpr int ItemNotFound = 3265;
constexpr int JetUnrecognizedFormat = 3343;
// ADO
constexpr int ObjectClosed = 3704;
constexpr int ProviderNotFound = 3706;
constexpr int DataOverflow = 3721;
constexpr int ProviderError = -2147467259;  // 0x80004005
}
