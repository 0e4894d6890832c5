#ifndef PLATFORM_CONSOLE_H
#define PLATFORM_CONSOLE_H

#include <QIODevice>
#include <QtGlobal>

#include <memory>

namespace platform {

// Where the console program's text goes: the UTF-8 that a QTextStream writes to the returned
// device. On Windows, to a console it goes out as UTF-16 through the console's own call
// (WriteConsoleW), so that the console shows names with umlauts whatever its code page; to a file
// or a pipe the UTF-8 bytes go out as they are, as everywhere else (on Windows with CR LF at the
// lines' ends).
//
// A write to a pipe whose reader went away fails; it never ends the program (on POSIX, opening
// an output sets SIGPIPE aside for that).
//
// handle: a file descriptor, or on Windows a HANDLE; the device does not close it.
std::unique_ptr<QIODevice> openOutput(qintptr handle);
// The process's standard output and standard error.
std::unique_ptr<QIODevice> openStandardOutput();
std::unique_ptr<QIODevice> openStandardError();

} // namespace platform

#endif // PLATFORM_CONSOLE_H
