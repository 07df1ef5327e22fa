// The last summary line of a `tollbrook run`, parsed (a failure and null when there is none).
#pragma once

#include "RunTollbrook.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace TestSupport
{
inline nlohmann::json RunSummary(const ProgramResult& r)
{
    const std::size_t start = r.out.rfind("{\"frames\"");
    if (start == std::string::npos)
    {
        ADD_FAILURE() << "no summary in\n" << r.out;
        return {};
    }
    return nlohmann::json::parse(r.out.substr(start), nullptr, false);
}
} // namespace TestSupport
