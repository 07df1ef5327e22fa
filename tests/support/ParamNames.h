// Readable, stable names for parameterised tests. A case struct with a `label` (or `name`)
// gets a test name made of it (`removes_itself`) and prints as that label in test listings,
// in place of its bytes, which change from build to build.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace TestSupport
{

// A label turned into a valid gtest name: letters and digits kept, everything else '_'.
inline std::string ParamNameOf(const std::string& label)
{
    std::string name = label.empty() ? std::string("unnamed") : label;
    for (char& ch : name)
    {
        if (!std::isalnum(static_cast<unsigned char>(ch)))
        {
            ch = '_';
        }
    }
    return name;
}

// The name generator for INSTANTIATE_TEST_SUITE_P over cases with a `label` member.
struct LabelName
{
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return ParamNameOf(info.param.label);
    }
};

} // namespace TestSupport

// Prints a case as its label (gtest finds PrintTo by argument-dependent lookup, so call this in
// the case struct's own namespace).
#define TOLLBROOK_PRINT_CASE_AS_LABEL(Case, member)                                                          \
    [[maybe_unused]] inline void PrintTo(const Case& c, std::ostream* os)                                    \
    {                                                                                                        \
        *os << c.member;                                                                                     \
    }
