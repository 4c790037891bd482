#include "work_split.hpp"

namespace phylokit {

std::vector<std::string> work_split::gather(std::string part)
{
    std::vector<std::string> parts;
    parts.push_back(std::move(part));
    return parts;
}

std::string work_split::broadcast(std::string text)
{
    return text;
}

work_split& serial_split()
{
    static work_split alone;
    return alone;
}

} // namespace phylokit
