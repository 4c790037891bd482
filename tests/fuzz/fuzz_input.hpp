#pragma once

// Shared pieces of the fuzz targets: the readers take a path, so each input goes through a file,
// and every outcome is checked for more than "no crash".

#include "parsed_sequence.hpp"
#include "temp_file.hpp"
#include "text_error.hpp"
#include "text_stepping.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <unistd.h>

// Where the files that carry each input are written: memory-backed storage where there is one,
// since every input is written at least once.
inline std::string fuzz_directory()
{
    return ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : temp_directory();
}

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);    \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

// A stored range lies inside the text, is not reversed, and holds no line break; pieces are
// never empty.
inline void check_range(const parsed_sequence::range_type& r, const std::string& text, bool piece)
{
    const char* begin = r.first.text()->begin();
    const char* first = r.first.address();
    const char* last = r.second.address();
    FUZZ_CHECK(r.first.text() == r.second.text());
    FUZZ_CHECK(first >= begin && last <= begin + text.size() && first <= last);
    FUZZ_CHECK(!piece || first < last);
    for (const char* p = first; p != last; ++p)
        FUZZ_CHECK(*p != '\n' && *p != '\r');
    FUZZ_CHECK(std::string(first, last) ==
               text.substr(static_cast<size_t>(first - begin), static_cast<size_t>(last - first)));
}

inline void check_record(const parsed_sequence& record, const std::string& text)
{
    check_range(record.name, text, false);
    for (const auto& r : record.classification)
        check_range(r, text, true);
    for (const auto& r : record.sequence_ranges)
        check_range(r, text, true);
    for (const auto& r : record.fold_ranges)
        check_range(r, text, true);
}

// The failure message has the frame's shape, and its line, column and excerpt agree with a
// recount of the text at the stop position it names.
inline void check_failure_message(const std::string& message, const std::string& text,
                                  const std::string& path, size_t records)
{
    unsigned long line = 0, column = 0;
    int consumed = 0;
    FUZZ_CHECK(std::sscanf(message.c_str(), "Parsing failed at line %lu and column %lu in file %n",
                           &line, &column, &consumed) == 2);
    std::string rest = message.substr(static_cast<size_t>(consumed));
    const std::string middle = path + "\n" + std::to_string(records) +
                               " Sequences were found.\nError happened near:\n[...]";
    FUZZ_CHECK(rest.compare(0, middle.size(), middle) == 0);
    FUZZ_CHECK(rest.size() >= middle.size() + 1 && rest.back() == '\n');
    const std::string excerpt = rest.substr(middle.size(), rest.size() - middle.size() - 1);
    FUZZ_CHECK(excerpt.size() <= 20);

    // Find the step whose line and column the message names.
    const char* begin = text.data();
    const char* end = begin + text.size();
    text_stepping::line_column lc{1, 1};
    const char* at = begin;
    while (at != end && (lc.line != line || lc.column != column)) {
        if (text_stepping::is_line_break(*at)) {
            ++lc.line;
            lc.column = 1;
        }
        else if (*at == '\t')
            lc.column += text_stepping::tab_width - (lc.column - 1) % text_stepping::tab_width;
        else
            ++lc.column;
        at = text_stepping::next(at, end);
    }
    FUZZ_CHECK(lc.line == line && lc.column == column);
    const size_t stop = static_cast<size_t>(at - begin);
    const size_t from = stop > 20 ? stop - 20 : 0;
    FUZZ_CHECK(excerpt == text.substr(from, stop - from));
}

// Whether every character of a range belongs to `set`.
inline bool range_in_set(const parsed_sequence::range_type& r, const char* set)
{
    for (const char* p = r.first.address(); p != r.second.address(); ++p)
        if (*p == '\0' || !std::strchr(set, *p))
            return false;
    return true;
}

inline size_t range_size(const parsed_sequence::range_type& r)
{
    return static_cast<size_t>(r.second.address() - r.first.address());
}

constexpr const char* nucleotide_chars = "AaBbCcDdGgHhKkMmNnOoUuSsTtVvWwYy-";
constexpr const char* structure_chars = ".()-";
// The bracket-dot-bracket reader's: those of a structure and the brackets of crossing pairs.
constexpr const char* bracket_structure_chars = ".()[]{}<>-";

// Runs a reader on the input with one record already in the list, and checks either outcome:
// every new record's ranges, the reader's own record rules (`check_new(first, last, success)`
// over the records this call appended), the failure message, and the record that was there
// before.
template <class Reader, class CheckNew>
void fuzz_reader(Reader read, const uint8_t* data, size_t size, temp_file& file, CheckNew check_new)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string& path = file.write(data, size);
    sequence_list list(1);
    const parsed_sequence* earlier = &list.front();
    bool success = true;
    try {
        read(path, list);
    }
    catch (const std::runtime_error& e) {
        success = false;
        check_failure_message(full_message(e), text, path, list.size());
    }
    for (auto it = std::next(list.begin()); it != list.end(); ++it)
        check_record(*it, text);
    check_new(std::next(list.begin()), list.end(), success);
    FUZZ_CHECK(&list.front() == earlier && list.front().sequence_ranges.empty() &&
               list.front().fold_ranges.empty() && list.front().partners.empty() &&
               list.front().sequence_length == 0 && list.front().name.first == text_position() &&
               list.front().name.second == text_position());
}

template <class Reader>
void fuzz_reader(Reader read, const uint8_t* data, size_t size, temp_file& file)
{
    fuzz_reader(read, data, size, file,
                [](sequence_list::const_iterator, sequence_list::const_iterator, bool) {});
}
