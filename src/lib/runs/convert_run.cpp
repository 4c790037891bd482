#include "convert_run.hpp"

#include "run_failure.hpp"
#include "run_inputs.hpp"
#include "text_error.hpp"

#include <stdexcept>

void run_convert(const std::string& path, const convert_options& options, std::ostream& out,
                 run_context&)
{
    const phylokit::AlignCode code = read_nucleotide_alignment(path, options.from);
    try {
        // Refuses a name that the format cannot carry before it writes anything.
        phylokit::write_file(code, out, options.to);
    }
    catch (const std::runtime_error& e) {
        throw run_failure("Failure", full_message(e));
    }
}
