// The form runtime's trappable errors. A failure that abandons an event handler is thrown as
// RuntimeError; the message loop catches it, shows "Run-time error 'N':" with the description
// in a box titled with the application title, and ends the program with status 1.
#pragma once

#include <stdexcept>
#include <string>

namespace rt {

class RuntimeError : public std::runtime_error {
public:
    RuntimeError(int number, const std::string& description)
        : std::runtime_error(description), number_(number) {}
    int number() const noexcept { return number_; }
    std::string description() const { return what(); }

private:
    int number_;
};

// The numbers the system can raise, with the runtime's own descriptions.
inline RuntimeError overflow_error() { return RuntimeError(6, "Overflow"); }
inline RuntimeError file_not_found_error() { return RuntimeError(53, "File not found"); }
inline RuntimeError permission_denied_error() { return RuntimeError(70, "Permission denied"); }
inline RuntimeError path_file_access_error() { return RuntimeError(75, "Path/File access error"); }
inline RuntimeError path_not_found_error() { return RuntimeError(76, "Path not found"); }
inline RuntimeError invalid_procedure_call_error() { return RuntimeError(5, "Invalid procedure call or argument"); }
inline RuntimeError invalid_picture_error() { return RuntimeError(481, "Invalid picture"); }

}  // namespace rt
