#pragma once

// The inputs of examples/ and what helixor-cli writes for them, kept once in
// tests/data/expected for the run tests and the command-line tests alike.

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

// The path of examples/<name>.
inline std::string example_path(const std::string& name)
{
    return std::string(HELIXOR_EXAMPLES) + "/" + name;
}

namespace detail {

inline std::string whole_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace detail

// The whole text of examples/<name>.
inline std::string example_text(const std::string& name)
{
    return detail::whole_file(example_path(name));
}

// The whole text of tests/data/expected/<name>; throws when the file is missing, so that a
// test never compares with an empty text by mistake.
inline std::string expected_output(const std::string& name)
{
    return detail::whole_file(std::string(HELIXOR_TEST_DATA) + "/expected/" + name);
}
