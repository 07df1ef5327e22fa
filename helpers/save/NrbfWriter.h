// Writes a Graph as one binary-serialisation message ([MS-NRBF]) in the arrangement the platform's
// own serializer uses: root first, then referenced objects breadth-first in order of first mention,
// one id counter shared by objects and libraries, strings written in place at first mention, value
// types (enums) in place with negative ids, repeated classes as ClassWithId, null runs merged.
#pragma once

#include "helpers/save/NrbfGraph.h"

#include <cstdint>
#include <vector>

namespace Helpers::Nrbf
{
// Appends the message for `graph` (rooted at graph.root) to `out`. The graph must be well formed:
// object values index existing objects, class members match their ClassInfo.
void Write(const Graph& graph, std::vector<uint8_t>& out);
} // namespace Helpers::Nrbf
