#pragma once

#include "text_position.hpp"

#include <boost/container/small_vector.hpp>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>

// The pieces of a record's sequence or structure: ranges of one mapped text, in order. Each
// piece is stored as its two addresses, and the list keeps one shared reference to their text,
// so a piece costs 16 bytes where a pair of owning positions costs 48: a CT record has a piece
// per base. Reading a piece gives a range of borrowed positions, which step and compare like
// text_position and are valid while the list (or anything else holding the text) lives; they
// convert to owning positions where one is needed.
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
    size_type size() const { return spans_.size(); }
    bool empty() const { return spans_.empty(); }
    value_type operator[](size_type i) const { return piece(text_.get(), spans_[i]); }
    value_type front() const { return piece(text_.get(), spans_.front()); }
    value_type back() const { return piece(text_.get(), spans_.back()); }

    // Adds a range of owning or borrowed positions; `{first, last}` makes a range of owning ones.
    void push_back(const std::pair<text_position, text_position>& range) { push_back<>(range); }
    template <class A, class B>
    void push_back(const std::pair<basic_text_position<A>, basic_text_position<B>>& range)
    {
        adopt_text_of(range.first, range.second);
        spans_.push_back({range.first.address(), range.second.address()});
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
        spans_.assign(count, {range.first.address(), range.second.address()});
    }
    void reserve(size_type count) { spans_.reserve(count); }
    // Empties the list and lets go of its text.
    void clear()
    {
        spans_.clear();
        text_.reset();
    }

    // The text all pieces lie in; empty while the list is.
    const std::shared_ptr<const mapped_text>& text() const { return text_; }

  private:
    struct span {
        const char* first;
        const char* last;
    };

    static value_type piece(const mapped_text* text, const span& s)
    {
        return {borrowed_position(text, s.first), borrowed_position(text, s.last)};
    }

    template <class A, class B>
    void adopt_text_of(const basic_text_position<A>& first, const basic_text_position<B>& last)
    {
        const borrowed_position start = first, end = last;
        if (start.text() != end.text())
            throw std::invalid_argument("the ends of a piece lie in different texts");
        if (spans_.empty())
            text_ = text_position(start).text();
        else if (start.text() != text_.get())
            throw std::invalid_argument("the pieces of a list lie in different texts");
    }

    // Most records have a single sequence piece and a single structure piece; keeping one piece
    // inside the list saves an allocation per list.
    boost::container::small_vector<span, 1> spans_;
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

    reference operator*() const { return piece(text_, *at_); }
    pointer operator->() const { return {**this}; }
    reference operator[](difference_type n) const { return piece(text_, at_[n]); }

    const_iterator& operator++()
    {
        ++at_;
        return *this;
    }
    const_iterator operator++(int)
    {
        const_iterator old = *this;
        ++at_;
        return old;
    }
    const_iterator& operator--()
    {
        --at_;
        return *this;
    }
    const_iterator operator--(int)
    {
        const_iterator old = *this;
        --at_;
        return old;
    }
    const_iterator& operator+=(difference_type n)
    {
        at_ += n;
        return *this;
    }
    const_iterator& operator-=(difference_type n)
    {
        at_ -= n;
        return *this;
    }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b)
    {
        return a.at_ - b.at_;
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
    const_iterator(const mapped_text* text, const span* at) : text_(text), at_(at) {}

    const mapped_text* text_ = nullptr;
    const span* at_ = nullptr;
};

inline text_piece_list::const_iterator text_piece_list::begin() const
{
    return const_iterator(text_.get(), spans_.data());
}

inline text_piece_list::const_iterator text_piece_list::end() const
{
    return const_iterator(text_.get(), spans_.data() + spans_.size());
}
