#pragma once
// A parameterised test's name made of its case's words: "arc off its circle" -> arc_off_its_circle.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

template <class TCase> std::string CaseName(const testing::TestParamInfo<TCase>& param)
{
    std::string name;
    for (const char* p = param.param.Name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}
