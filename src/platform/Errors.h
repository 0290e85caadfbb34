#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

// The program's failures: an exception that carries only the message the user is shown.
class Exception : public std::exception
{
public:
    explicit Exception(std::string message)
        : Message(std::move(message))
    { }
    const char* what() const noexcept override { return Message.c_str(); }

    std::string Message;
};

// A text that is not a valid integer.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// A fret store list refused an index, a duplicate key or a string number.
class EListError : public Exception
{
public:
    using Exception::Exception;
};

// A file step failed; ErrorCode is the system's error number.
class EInOutError : public Exception
{
public:
    EInOutError(std::string message, int errorCode)
        : Exception(std::move(message))
        , ErrorCode(errorCode)
    { }

    int ErrorCode;
};

// A MIDI device call failed.
class EMidiOutputError : public Exception
{
public:
    using Exception::Exception;
};

// A text as a message quotes it: at most 40 characters, then "..." when the text is longer. A
// control character shows escaped ("\t", "\n", "\r", else "\u001B"), as does a character that
// turns text around or formats it unseen (U+061C, U+200B to U+200F, U+2028 to U+202E, U+2060 to
// U+206F, U+FEFF), so the message reads as written; a byte that is not UTF-8 is replaced by
// U+FFFD. A short, readable text comes back byte for byte.
std::string QuotedText(std::string_view text);

// printf-style formatting for the program's messages.
std::string Format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// A count as messages write it, its thousands grouped by commas: 10,000,000.
std::string GroupedCount(uint64_t count);
