#include "newickize.hpp"

#include <algorithm>

namespace phylokit {

namespace {

// Stands unquoted in every reader: none of them gives these characters a meaning (underscores
// aside, which some readers turn into blanks; ordinary names hold them, and quoting all of
// them would change every tree users already have).
bool plain(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == '/' || c == '|' || c == '+';
}

} // namespace

std::string newickize(const std::string& name)
{
    if (std::all_of(name.begin(), name.end(), plain))
        return name;
    std::string label;
    label.reserve(name.size() + 2);
    label += '\'';
    for (char c : name) {
        label += c;
        if (c == '\'')
            label += '\'';
    }
    label += '\'';
    return label;
}

} // namespace phylokit
