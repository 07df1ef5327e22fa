// Reads one binary-serialisation message ([MS-NRBF]) into a Graph. The input is untrusted: every
// length, count and id is checked against the bytes that remain and against fixed limits before
// anything is allocated, and any malformed record fails the whole read with a message.
#pragma once

#include "helpers/save/NrbfGraph.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace Helpers::Nrbf
{
struct ReadLimits
{
    uint32_t maxDepth = 64;               // nesting of records written in place [records]
    uint32_t maxRank = 32;                // dimensions of one array
    uint32_t maxNullRunValues = 1u << 20; // elements that null runs may add beyond the input size
};

// Reads the message at the start of `bytes`. Bytes after its message-end record are ignored.
// On success every object value in the graph holds an object index; the graph's views point
// into `bytes`, which must outlive it. On failure returns false, leaves the graph cleared and
// sets `error` to what was wrong and at which byte offset.
bool Read(std::span<const uint8_t> bytes, Graph& graph, std::string& error, const ReadLimits& limits = {});
} // namespace Helpers::Nrbf
