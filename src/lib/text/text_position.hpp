#pragma once

#include "mapped_text.hpp"
#include "text_stepping.hpp"

#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>

// A character of a mapped input text, or its end. Stepping follows text_stepping: a
// two-character line break is one step. Line and column are not tracked while stepping; they are
// counted from the text's start when asked for, which only messages do.
//
// TextRef says how the position refers to its text. A `text_position` holds a shared reference
// and so keeps the mapping alive; a `borrowed_position` holds a plain pointer, half the size and
// free to copy, and is valid only while something else keeps the mapping alive (the piece list
// of a record, see text_piece_list). Each converts to the other: a borrowed position takes a
// shared reference again from the text itself.
template <class TextRef> class basic_text_position {
  public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    basic_text_position() = default;
    basic_text_position(TextRef text, const char* at) : at_(at), text_(std::move(text)) {}
    template <class OtherRef, class = std::enable_if_t<!std::is_same_v<OtherRef, TextRef>>>
    basic_text_position(const basic_text_position<OtherRef>& other)
        : at_(other.address()), text_(converted(other.text()))
    {
    }

    reference operator*() const { return *at_; }

    basic_text_position& operator++()
    {
        at_ = text_stepping::next(at_, text_->end());
        return *this;
    }
    basic_text_position operator++(int)
    {
        basic_text_position old = *this;
        ++*this;
        return old;
    }
    basic_text_position& operator--()
    {
        at_ = text_stepping::previous(text_->begin(), at_);
        return *this;
    }
    basic_text_position operator--(int)
    {
        basic_text_position old = *this;
        --*this;
        return old;
    }

    const char* address() const { return at_; }
    bool at_end() const { return text_ && at_ == text_->end(); }
    // The text: a shared reference for text_position, a plain pointer for borrowed_position.
    const TextRef& text() const { return text_; }
    const std::string& file_name() const { return text_->file_name(); }

    std::size_t line() const { return locate().line; }
    std::size_t column() const { return locate().column; }

  private:
    static std::shared_ptr<const mapped_text> converted(const mapped_text* text)
    {
        return text ? text->shared_from_this() : nullptr;
    }
    static const mapped_text* converted(const std::shared_ptr<const mapped_text>& text)
    {
        return text.get();
    }

    text_stepping::line_column locate() const
    {
        return text_stepping::locate(text_->begin(), text_->end(), at_);
    }

    const char* at_ = nullptr;
    TextRef text_{};
};

using text_position = basic_text_position<std::shared_ptr<const mapped_text>>;
using borrowed_position = basic_text_position<const mapped_text*>;

// Two positions are equal when they designate the same character, however they refer to their
// text.
template <class A, class B>
bool operator==(const basic_text_position<A>& a, const basic_text_position<B>& b)
{
    return a.address() == b.address();
}
template <class A, class B>
bool operator!=(const basic_text_position<A>& a, const basic_text_position<B>& b)
{
    return a.address() != b.address();
}
