#pragma once

#include <cctype>
#include <string>
#include <string_view>

// A GoogleTest parameter name from a row's description: letters and digits stay, every other run of
// characters becomes one '_'. CTest lists these names, so they must not depend on addresses or the build.
inline std::string paramName(std::string_view text)
{
    std::string name;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name.empty() ? std::string("empty") : name;
}

// The generator for rows whose struct names itself in a `name` field.
struct ParamNameOfField
{
    template <class Info>
    std::string operator()(const Info& info) const
    {
        return paramName(info.param.name);
    }
};
