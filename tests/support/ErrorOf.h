#pragma once

#include "Errors.h"

#include <string>
#include <utility>

// The message of the program's exception that call throws, or "(no error)".
template <typename F> std::string ErrorOf(F&& call)
{
    try {
        call();
    } catch (const Exception& error) {
        return error.Message;
    }
    return "(no error)";
}

// The message and code of the file error that call throws, or ("(no error)", 0).
template <typename F> std::pair<std::string, int> InOutErrorOf(F&& call)
{
    try {
        call();
    } catch (const EInOutError& error) {
        return { error.Message, error.ErrorCode };
    }
    return { "(no error)", 0 };
}
