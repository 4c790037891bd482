#pragma once

#include "text_position.hpp"

#include <boost/container/small_vector.hpp>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>

// The pieces of a record's sequence or structure: ranges of one mapped text, in order. The list
// keeps one shared reference to their text and stores a piece by its addresses only: its two
// ends, or, while every piece of the list is one character long (a CT record has a piece per
// base, one letter each), its first address alone. A piece costs 8 or 16 bytes where a pair of
// owning positions costs 48. Reading a piece gives a range of borrowed positions, which step and
// compare like text_position and are valid while the list (or anything else holding the text)
// lives; they convert to owning positions where one is needed.
//
// Pieces are added whole and never changed in place. All pieces of a list lie in one text:
// adding a range whose ends, or whose text and the list's, differ throws std::invalid_argument.
class text_piece_list {
  public:
    using value_type = std::pair<borrowed_position, borrowed_position>;
    using reference = value_type;
    using const_reference = value_type;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    class const_iterator;
    using iterator = const_iterator;

    text_piece_list() = default;
    text_piece_list(std::initializer_list<std::pair<text_position, text_position>> pieces)
    {
        for (const auto& piece : pieces)
            push_back(piece);
    }
    text_piece_list&
    operator=(std::initializer_list<std::pair<text_position, text_position>> pieces)
    {
        clear();
        for (const auto& piece : pieces)
            push_back(piece);
        return *this;
    }

    const_iterator begin() const;
    const_iterator end() const;
    size_type size() const { return addresses_.size() / stride(); }
    bool empty() const { return addresses_.empty(); }
    value_type operator[](size_type i) const;
    value_type front() const;
    value_type back() const;

    // Adds a range of owning or borrowed positions; `{first, last}` makes a range of owning ones.
    void push_back(const std::pair<text_position, text_position>& range) { push_back<>(range); }
    template <class A, class B>
    void push_back(const std::pair<basic_text_position<A>, basic_text_position<B>>& range)
    {
        adopt_text_of(range.first, range.second);
        const char* const first = range.first.address();
        const char* const last = range.second.address();
        if (one_character_ && last != first + 1)
            store_both_ends();
        addresses_.push_back(first);
        if (!one_character_)
            addresses_.push_back(last);
    }
    void assign(size_type count, const std::pair<text_position, text_position>& range)
    {
        assign<>(count, range);
    }
    template <class A, class B>
    void assign(size_type count,
                const std::pair<basic_text_position<A>, basic_text_position<B>>& range)
    {
        clear();
        if (count == 0)
            return;
        adopt_text_of(range.first, range.second);
        const char* const first = range.first.address();
        const char* const last = range.second.address();
        one_character_ = last == first + 1;
        addresses_.reserve(count * stride());
        for (size_type i = 0; i < count; ++i) {
            addresses_.push_back(first);
            if (!one_character_)
                addresses_.push_back(last);
        }
    }
    // Room for `count` pieces stored as the pieces so far are.
    void reserve(size_type count) { addresses_.reserve(count * stride()); }
    // Empties the list and lets go of its text.
    void clear()
    {
        addresses_.clear();
        one_character_ = true;
        text_.reset();
    }

    // The text all pieces lie in; empty while the list is.
    const std::shared_ptr<const mapped_text>& text() const { return text_; }

  private:
    std::size_t stride() const { return one_character_ ? 1 : 2; }

    // From now on each piece is stored as its first and its last address.
    void store_both_ends()
    {
        boost::container::small_vector<const char*, 2> both;
        both.reserve(2 * addresses_.size() + 2);
        for (const char* first : addresses_) {
            both.push_back(first);
            both.push_back(first + 1);
        }
        addresses_ = std::move(both);
        one_character_ = false;
    }

    template <class A, class B>
    void adopt_text_of(const basic_text_position<A>& first, const basic_text_position<B>& last)
    {
        const borrowed_position start = first, end = last;
        if (start.text() != end.text())
            throw std::invalid_argument("the ends of a piece lie in different texts");
        if (addresses_.empty())
            text_ = text_position(start).text();
        else if (start.text() != text_.get())
            throw std::invalid_argument("the pieces of a list lie in different texts");
    }

    // The first address of each piece, followed by its last one unless one_character_. Most
    // records have a single sequence piece and a single structure piece; keeping one piece
    // inside the list saves an allocation per list.
    boost::container::small_vector<const char*, 2> addresses_;
    bool one_character_ = true;
    std::shared_ptr<const mapped_text> text_;
};

// A random-access walk over the pieces; dereferencing makes the piece's range of borrowed
// positions, so `->` hands out a copy of it.
class text_piece_list::const_iterator {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = text_piece_list::value_type;
    using reference = value_type;
    using difference_type = std::ptrdiff_t;
    struct pointer {
        value_type piece;
        const value_type* operator->() const { return &piece; }
    };

    const_iterator() = default;

    reference operator*() const
    {
        return {borrowed_position(text_, at_[0]),
                borrowed_position(text_, stride_ == 1 ? at_[0] + 1 : at_[1])};
    }
    pointer operator->() const { return {**this}; }
    reference operator[](difference_type n) const { return *(*this + n); }

    const_iterator& operator++()
    {
        at_ += stride_;
        return *this;
    }
    const_iterator operator++(int)
    {
        const_iterator old = *this;
        ++*this;
        return old;
    }
    const_iterator& operator--()
    {
        at_ -= stride_;
        return *this;
    }
    const_iterator operator--(int)
    {
        const_iterator old = *this;
        --*this;
        return old;
    }
    const_iterator& operator+=(difference_type n)
    {
        at_ += n * stride_;
        return *this;
    }
    const_iterator& operator-=(difference_type n)
    {
        at_ -= n * stride_;
        return *this;
    }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b)
    {
        return (a.at_ - b.at_) / a.stride_;
    }

    friend bool operator==(const const_iterator& a, const const_iterator& b)
    {
        return a.at_ == b.at_;
    }
    friend bool operator!=(const const_iterator& a, const const_iterator& b)
    {
        return a.at_ != b.at_;
    }
    friend bool operator<(const const_iterator& a, const const_iterator& b)
    {
        return a.at_ < b.at_;
    }
    friend bool operator>(const const_iterator& a, const const_iterator& b) { return b < a; }
    friend bool operator<=(const const_iterator& a, const const_iterator& b) { return !(b < a); }
    friend bool operator>=(const const_iterator& a, const const_iterator& b) { return !(a < b); }

  private:
    friend class text_piece_list;
    const_iterator(const mapped_text* text, const char* const* at, difference_type stride)
        : text_(text), at_(at), stride_(stride)
    {
    }

    const mapped_text* text_ = nullptr;
    const char* const* at_ = nullptr;
    difference_type stride_ = 1;
};

inline text_piece_list::const_iterator text_piece_list::begin() const
{
    return const_iterator(text_.get(), addresses_.data(), static_cast<difference_type>(stride()));
}

inline text_piece_list::const_iterator text_piece_list::end() const
{
    return const_iterator(text_.get(), addresses_.data() + addresses_.size(),
                          static_cast<difference_type>(stride()));
}

inline text_piece_list::value_type text_piece_list::operator[](size_type i) const
{
    return begin()[static_cast<difference_type>(i)];
}

inline text_piece_list::value_type text_piece_list::front() const
{
    return *begin();
}

inline text_piece_list::value_type text_piece_list::back() const
{
    return *(end() - 1);
}
