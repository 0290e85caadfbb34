#pragma once

#include "Errors.h"

#include <string>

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
