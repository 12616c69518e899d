#pragma once
// The error hierarchy shared by the engine and the framework. Operations that
// "raise" throw one of these; failures reported as values never throw.
#include <stdexcept>
#include <string>

namespace engine {

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class NotSupportedException : public Exception { public: using Exception::Exception; };
class NotImplementedException : public Exception { public: using Exception::Exception; };
class InvalidOperationException : public Exception { public: using Exception::Exception; };
class ArgumentException : public Exception { public: using Exception::Exception; };
class ArgumentNullException : public ArgumentException { public: using ArgumentException::ArgumentException; };
class ArgumentOutOfRangeException : public ArgumentException { public: using ArgumentException::ArgumentException; };
class KeyNotFoundException : public Exception { public: using Exception::Exception; };
// A key added twice; like the platform it is a kind of argument error.
class DuplicateKeyException : public ArgumentException { public: using ArgumentException::ArgumentException; };
class FormatException : public Exception { public: using Exception::Exception; };
class CryptographicException : public Exception { public: using Exception::Exception; };
class InvalidDataException : public Exception { public: using Exception::Exception; };

// An I/O failure with the operating system's error code (errno), 0 when none applies.
class IOError : public Exception {
public:
    IOError(const std::string& message, int code) : Exception(message), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

class FileNotFoundException : public IOError {
public:
    FileNotFoundException(const std::string& message, int code) : IOError(message, code) {}
};

} // namespace engine
