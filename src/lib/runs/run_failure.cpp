/*
 * Turns the exception that ended a run into the title and text its user sees. The texts for failed
 * pairs use the same ladder: they rethrow the stored cause and let current_run_failure word it,
 * unless the cause is a missing shared site or a lack of memory.
 */
#include "run_failure.hpp"

#include "aligncode.hpp"
#include "distance.hpp"
#include "model_error.hpp"

#include <exception>
#include <new>
#include <stdexcept>

run_failure current_run_failure()
{
    const std::string title = "Failure";
    try {
        // Throws the handled exception again so that the handlers below sort it by type; with none
        // in flight this ends in std::terminate.
        throw;
    }
    catch (const run_failure& failure) {
        return failure;
    }
    // A vector or string that cannot grow any further ran out of memory just the same.
    catch (const std::bad_alloc&) {
        return {title, "Not enough memory for this input"};
    }
    catch (const std::length_error&) {
        return {title, "Not enough memory for this input"};
    }
    catch (const std::exception& e) {
        // Has to stand after the two memory handlers, whose types also derive from std::exception.
        return {title, full_message(e)};
    }
    catch (phylokit::error e) {
        return {title, phylokit::describe_error(e)};
    }
    catch (...) {
        return {title, "The run ended with an unknown error"};
    }
}

std::string pair_failure_text(const phylokit::pair_distance_error& failure,
                              const phylokit::AlignCode& code)
{
    return pair_failure_text(failure, code.get_sequence_names());
}

std::string pair_failure_text(const phylokit::pair_distance_error& failure,
                              const std::vector<std::string>& names)
{
    std::string problem;
    try {
        std::rethrow_exception(failure.cause());
    }
    catch (const std::bad_alloc&) {
        throw;
    }
    catch (const phylokit::no_shared_site&) {
        return "'" + names[failure.first()] + "' and '" + names[failure.second()] +
               "' share no site with a base in both";
    }
    catch (...) {
        // Called inside the handler, where the cause is still the exception in flight.
        problem = current_run_failure().message();
    }
    const auto sequence = [&names](unsigned long i) {
        return "sequence " + std::to_string(i + 1) + " \"" + names[i] + "\"";
    };
    return problem + "\nbetween " + sequence(failure.first()) + " and " +
           sequence(failure.second());
}
