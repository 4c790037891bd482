#pragma once

// Character tests and case mapping for input text. Only ASCII counts: the user's locale, which
// a desktop program switches the C library to, must never decide how a base, a name or a number
// is read, and bytes above 127 are never letters.
namespace ascii {

constexpr bool is_lower(char c)
{
    return c >= 'a' && c <= 'z';
}

constexpr bool is_upper(char c)
{
    return c >= 'A' && c <= 'Z';
}

constexpr bool is_letter(char c)
{
    return is_lower(c) || is_upper(c);
}

constexpr bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The C library's white space in the "C" locale: space, tab, line feed, carriage return,
// vertical tab and form feed.
constexpr bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

constexpr char to_upper(char c)
{
    return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char to_lower(char c)
{
    return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace ascii
