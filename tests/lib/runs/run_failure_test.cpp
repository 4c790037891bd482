#include "matrix_memory.hpp"
#include "model_error.hpp"
#include "run_failure.hpp"
#include "text_error.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <string>

namespace {

using namespace std::string_literals;

run_failure failure_of(const std::function<void()>& run)
{
    try {
        run();
    }
    catch (...) {
        return current_run_failure();
    }
    ADD_FAILURE() << "nothing was thrown";
    return run_failure("", "");
}

TEST(RunFailure, EveryExceptionBecomesATitleAndAText)
{
    struct Case {
        const char* name;
        std::function<void()> run;
        std::string title;
        std::string text;
    };
    const Case cases[] = {
        {"a run failure stays as it is", [] { throw run_failure("Error", "a\0b"s); }, "Error",
         "a\0b"s},
        {"allocation failure", [] { throw std::bad_alloc(); }, "Failure",
         "Not enough memory for this input"},
        {"container that cannot grow", [] { throw std::length_error("vector"); }, "Failure",
         "Not enough memory for this input"},
        {"a message with a NUL byte is whole", [] { throw text_error("x\0y"s); }, "Failure",
         "x\0y"s},
        {"refused matrix", [] { phylokit::refuse_oversized_matrix(1000, 8, "taxa", 1000); },
         "Failure",
         "The input holds 1000 taxa; their 1000 by 1000 matrix would need 8 MB of memory, more "
         "than half of this machine's 0 MB."},
        {"model error in words", [] { throw phylokit::error::kimura_transversions; }, "Failure",
         "Kimura correction undefined: too many transversions"},
        {"model error outside the enumeration", [] { throw static_cast<phylokit::error>(7); },
         "Failure", "Substitution model error 7"},
        {"anything else", [] { throw 42; }, "Failure", "The run ended with an unknown error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const run_failure failure = failure_of(c.run);
        EXPECT_EQ(failure.title(), c.title);
        EXPECT_EQ(failure.message(), c.text);
    }
}

TEST(RunFailure, EveryModelErrorIsNamedInWords)
{
    for (phylokit::error e :
         {phylokit::error::singular_matrix, phylokit::error::zero_probability,
          phylokit::error::zero_probability_square, phylokit::error::kimura_transitions,
          phylokit::error::kimura_transversions}) {
        SCOPED_TRACE(static_cast<int>(e));
        EXPECT_EQ(phylokit::describe_error(e).find("error"), std::string::npos);
    }
}

} // namespace
