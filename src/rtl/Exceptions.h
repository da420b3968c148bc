#pragma once
// The program's exception family. Every error carries a readable message; EAbort is the silent one
// that abandons a command without a box.
#include <QString>
#include <exception>
#include <functional>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : Message(std::move(message)), utf8_(Message.toStdString()) {}
    const char* what() const noexcept override { return utf8_.c_str(); }
    QString Message;

private:
    std::string utf8_;
};

// Silent abort: callers unwind without showing anything.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

// A file that cannot be opened, read or written.
class EFileError : public Exception {
public:
    using Exception::Exception;
};

// Bad text given where a number or date was expected.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Inside a handler of any exception (catch (...)): hands the exception being handled to report as one of the
// program's own. The program's exceptions go as they are; a failed allocation says that memory ran out; any
// other error keeps its own text.
void ReportCurrentException(const std::function<void(const Exception&)>& report);
