/*
 * Builds the "--format" row for any request type, leaving it to the caller's `set` to store the
 * chosen format.
 */
#pragma once

#include "matrix_formats.hpp"
#include "option_table.hpp"

#include <functional>
#include <utility>

// The "--format" option of the subcommands that write a distance matrix.
template <class Request>
option_row<Request> matrix_format_option(std::function<void(Request&, phylokit::matrix_format)> set)
{
    // The option's own help is empty, so --help shows one entry per word, such as "--format csv".
    // `set` runs only for a given word; the request's initial value must therefore agree with
    // "(the default)" below.
    option_row<Request> row = choice<Request, phylokit::matrix_format>(
        "--format", "FORMAT", "", std::move(set),
        {{"helixor", phylokit::matrix_format::own,
          "(the default) the count, then per sequence its name and values,\n"
          "aligned, as pairgrove and the window read it"},
         {"phylip", phylokit::matrix_format::phylip,
          "PHYLIP's square layout, which neighbor, fitch and kitsch read: the\n"
          "count, then per sequence its name in a field of 10 characters and\n"
          "its values; a name longer than that or holding a blank is refused\n"
          "(use csv)"},
         {"csv", phylokit::matrix_format::csv,
          "a header row of the names, then per sequence its name and values,\n"
          "separated by commas; names are kept whole, quoted where needed"}});
    // For the value "xml" this gives "unknown format 'xml' (helixor or phylip or csv)".
    row.described.refusal = "unknown format '%v' (%w)";
    return row;
}
