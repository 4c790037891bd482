#include "convert_run.hpp"

#include "run_failure.hpp"
#include "text_error.hpp"

#include <sstream>
#include <stdexcept>

std::string run_convert(const std::string& path, std::optional<phylokit::FileType> from,
                        phylokit::FileType to)
{
    const phylokit::AlignCode code = read_alignment_input(path, from);
    try {
        std::ostringstream out;
        phylokit::write_file(code, out, to);
        return out.str();
    }
    catch (const std::runtime_error& e) {
        throw run_failure("Failure", full_message(e));
    }
}
