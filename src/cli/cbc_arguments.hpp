#pragma once

#include "cbc_definition.hpp"
#include "column_selection.hpp"
#include "option_table.hpp"
#include "text_error.hpp"

#include <functional>
#include <string>
#include <utility>

// The options of the subcommands that count CBCs: which changes count, and on which columns.

// "--definition directed|symmetric".
template <class Request>
option_row<Request> definition_option(std::function<void(Request&, cbc_definition)> set)
{
    option_row<Request> row = choice<Request, cbc_definition>(
        "--definition", "DEFINITION", "", std::move(set),
        {{"directed", cbc_definition::directed,
          "(the default, as the window counts) a wobble pair in the earlier sequence\n"
          "changing into a Watson-Crick pair in the later one is a CBC, the other way\n"
          "round it is not: A-U to U-G, G-C to U-G, U-A to G-U and C-G to G-U are not\n"
          "counted, so a count can depend on which sequence comes first"},
         {"symmetric", cbc_definition::symmetric,
          "those four changes are CBCs too: a wobble pair against a Watson-Crick pair\n"
          "with both bases changed counts whichever sequence comes first"}});
    row.described.refusal = "unknown definition '%v' (%w)";
    return row;
}

// "--columns LIST"; `scope` ends its help, saying what the columns choose.
template <class Request>
option_row<Request> columns_option(const std::string& scope,
                                   std::function<void(Request&, phylokit::column_selection)> set)
{
    return valued<Request>("--columns", "LIST",
                           "count only the base pairs whose both columns are in LIST, such as\n"
                           "1-120,260-400 (columns counted from 1), " +
                               scope,
                           [set = std::move(set)](Request& r, const std::string& list) {
                               try {
                                   set(r, phylokit::column_selection(list));
                               }
                               catch (const text_error& e) {
                                   return e.message();
                               }
                               return std::string();
                           });
}
