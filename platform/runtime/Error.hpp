// Error values and the programming-error path.
//
// Expected failures (I/O, SQL, HTTP, parsing) travel as pf::Error inside pf::Result<T>.
// Programming errors (a broken contract by the caller) go through pf::fatal, which throws
// pf::ProgrammingError when the process runs tests and aborts with the message otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace pf {

// What a failure knows beyond its kind and its words, as a value that the layer that made the
// error defines and its callers read (the HTTP layer's pf::CertificateProblem, read with
// pf::certificateProblemOf). Never changed once made.
struct ErrorDetail {
    virtual ~ErrorDetail() = default;
};

struct Error {
    std::string domain;
    std::int64_t code = 0;
    std::string localizedDescription;
    // None for most errors.
    std::shared_ptr<const ErrorDetail> detail;

    // Two errors are equal when they say the same: the detail explains a failure, it makes no
    // other one.
    friend bool operator==(const Error& a, const Error& b) {
        return a.domain == b.domain && a.code == b.code && a.localizedDescription == b.localizedDescription;
    }
};

class ProgrammingError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Stops the program for a broken contract. Never returns.
[[noreturn]] void fatal(const std::string& message);

// Test executables switch fatal() to throwing so that a test can observe it.
void setFatalThrows(bool throws);
bool fatalThrows();

// fatal() unless the condition holds.
inline void precondition(bool condition, const char* message) {
    if (!condition) {
        fatal(message);
    }
}

}  // namespace pf
