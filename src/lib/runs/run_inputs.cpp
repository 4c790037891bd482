#include "alignment_input.hpp"

#include "ascii.hpp"
#include "mapped_text.hpp"
#include "run_failure.hpp"
#include "text_error.hpp"

#include <stdexcept>

std::optional<phylokit::FileType> detect_alignment_format(std::string_view text)
{
    for (char c : text) {
        if (ascii::is_space(c))
            continue;
        return c == '>' ? phylokit::FileType::fasta : phylokit::FileType::embl;
    }
    return std::nullopt;
}

phylokit::AlignCode read_alignment_input(const std::string& path,
                                         std::optional<phylokit::FileType> from)
{
    phylokit::AlignCode code;
    try {
        std::optional<phylokit::FileType> format;
        {
            const mapped_text text(path);
            format = detect_alignment_format(std::string_view(text.begin(), text.size()));
        }
        if (format)
            phylokit::parse_file(code, path, from.value_or(*format));
    }
    catch (const std::runtime_error& e) {
        throw run_failure("Failure", full_message(e));
    }
    return code;
}
