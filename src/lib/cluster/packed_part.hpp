#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace phylokit {

// The bytes of one process's part of a result, as work_split::gather carries them: whole
// numbers of 8 bytes and texts of a given length, read back in the order they were written.
// The processes of one job run the same program on alike machines, so numbers go in the
// machine's own byte order.
class part_writer {
  public:
    void number(std::uint64_t value)
    {
        char bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        text_.append(bytes, sizeof value);
    }
    void text(const std::string& value)
    {
        number(value.size());
        text_ += value;
    }
    // `count` values of a type of fixed size (indices of 4 bytes, say), as their bytes.
    template <class T> void values(const T* first, std::size_t count)
    {
        number(count);
        text_.append(reinterpret_cast<const char*>(first), count * sizeof(T));
    }
    std::string& written() { return text_; }

  private:
    std::string text_;
};

class part_reader {
  public:
    explicit part_reader(const std::string& part) : part_(part) {}

    std::uint64_t number()
    {
        std::uint64_t value = 0;
        std::memcpy(&value, take(sizeof value), sizeof value);
        return value;
    }
    std::string text()
    {
        const std::uint64_t size = number();
        return std::string(take(size), size);
    }
    // Values written by part_writer::values, appended to `to`.
    template <class T, class Container> void values(Container& to)
    {
        const std::uint64_t count = number();
        const char* bytes = take(count * sizeof(T));
        for (std::uint64_t k = 0; k < count; ++k) {
            T value;
            std::memcpy(&value, bytes + k * sizeof(T), sizeof(T));
            to.insert(to.end(), value);
        }
    }
    // Values written by part_writer::values, copied to `to` onwards; returns how many.
    template <class T> std::size_t values_into(T* to)
    {
        const std::uint64_t count = number();
        const char* bytes = take(count * sizeof(T));
        if (count > 0)
            std::memcpy(to, bytes, count * sizeof(T));
        return count;
    }
    bool at_end() const { return at_ == part_.size(); }

  private:
    const char* take(std::uint64_t size)
    {
        if (size > part_.size() - at_)
            throw std::logic_error("A part of a result ends early");
        const char* start = part_.data() + at_;
        at_ += size;
        return start;
    }

    const std::string& part_;
    std::size_t at_ = 0;
};

} // namespace phylokit
