// A byte buffer that starts at a page boundary, for large reads from files. The kernel copies
// from the page cache several times faster when the destination sits at the same offset within a
// page as the file's bytes; an allocator's large blocks often start a few bytes past a page.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace rvk {

class pagebuffer {
public:
    // The alignment every buffer has: the page size of the processors the programs are built
    // for, and a multiple of every cache line.
    static constexpr std::size_t alignment = 4096;

    // size bytes, not initialised. Raises std::bad_alloc when the memory cannot be had.
    explicit pagebuffer(std::size_t size)
        : data_(static_cast<unsigned char*>(::operator new (size, std::align_val_t{alignment}))), size_(size) {}

    // A moved-from buffer holds nothing.
    pagebuffer(pagebuffer&& other) noexcept : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)) {}
    pagebuffer& operator=(pagebuffer&& other) noexcept {
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }

    unsigned char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }

private:
    struct release {
        void operator()(unsigned char* p) const { ::operator delete (p, std::align_val_t{alignment}); }
    };
    std::unique_ptr<unsigned char, release> data_;
    std::size_t size_;
};

}  // namespace rvk
