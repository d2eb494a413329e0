#pragma once

#include <string>
#include <utility>

namespace tavrin::forms {

// The run-time errors of the file and number statements, numbered as the platform numbers them so
// that a message can name them the way lab staff know them.
enum class RunError {
    None = 0,
    Overflow = 6,
    SubscriptOutOfRange = 9,
    DivisionByZero = 11,
    TypeMismatch = 13,
    BadFileNameOrNumber = 52,
    FileNotFound = 53,
    BadFileMode = 54,
    FileAlreadyOpen = 55,
    DeviceIoError = 57,
    InputPastEndOfFile = 62,
    PermissionDenied = 70,
    PathFileAccessError = 75,
    PathNotFound = 76,
    InvalidPicture = 481,
};

// The outcome of one statement: ok, or which error and a short text naming the file and the reason.
class Status {
public:
    Status() = default;
    Status(RunError error, std::string message) : m_error(error), m_message(std::move(message)) {}

    static Status ok() { return {}; }

    bool isOk() const { return m_error == RunError::None; }
    explicit operator bool() const { return isOk(); }
    RunError error() const { return m_error; }
    const std::string& message() const { return m_message; }

private:
    RunError m_error = RunError::None;
    std::string m_message;
};

}  // namespace tavrin::forms
