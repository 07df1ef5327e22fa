// The answers of a message box, as bit flags: a response mask combines them.
#pragma once

namespace Helpers
{

enum class MessageBoxResponse : int
{
    None = 0,
    OK = 1,
    Cancel = 2,
    Yes = 4,
    No = 8,
};

constexpr int operator|(MessageBoxResponse a, MessageBoxResponse b)
{
    return static_cast<int>(a) | static_cast<int>(b);
}

constexpr bool HasResponse(int responseMask, MessageBoxResponse response)
{
    return (responseMask & static_cast<int>(response)) != 0;
}

} // namespace Helpers
