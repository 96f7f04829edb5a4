// The simulated machine's journal of the platform calls the system made, oldest first. Entries
// are kept in blocks of a fixed size; a full block never changes again, so reading the journal
// shares the full blocks and copies only the last one: a read costs at most one block, and a
// scenario that journals many calls and reads the journal now and then stays linear in its
// calls.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cg/CGWindow.h"

namespace sim {

// One platform call as the World saw it. `element` is "application", "window", "system-wide",
// a button's subrole ("AXCloseButton", ...) or "gone"; `window` is the window the element
// belongs to; `name` is the attribute, action or notification; `result` the AXError answered.
struct JournalEntry {
    std::string area;  // "ax", "appkit"
    std::string call;  // the platform call, "AXUIElementCopyAttributeValue", "runningApplications"
    pid_t pid = 0;
    std::string element;
    std::optional<platform::cg::CGWindowID> window;
    std::string name;
    int result = 0;
    // The bytes a call was given, for calls that take a buffer (the event records of
    // SLPSPostEventRecordTo); empty for the others.
    std::vector<std::uint8_t> data{};
};

// A read of the journal: the entries at the time of the read, oldest first, as a random-access
// range of const entries.
class Journal {
  public:
    static constexpr std::size_t kBlock = 1024;
    using Block = std::vector<JournalEntry>;

    class iterator {
      public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = JournalEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = const JournalEntry*;
        using reference = const JournalEntry&;

        iterator() = default;
        iterator(const Journal* journal, std::size_t index) : journal_(journal), index_(index) {}
        reference operator*() const { return (*journal_)[index_]; }
        pointer operator->() const { return &(*journal_)[index_]; }
        reference operator[](difference_type n) const { return *(*this + n); }
        iterator& operator++() { return ++index_, *this; }
        iterator operator++(int) { return {journal_, index_++}; }
        iterator& operator--() { return --index_, *this; }
        iterator operator--(int) { return {journal_, index_--}; }
        iterator& operator+=(difference_type n) { return index_ += n, *this; }
        iterator& operator-=(difference_type n) { return index_ -= n, *this; }
        friend iterator operator+(iterator i, difference_type n) { return i += n; }
        friend iterator operator+(difference_type n, iterator i) { return i += n; }
        friend iterator operator-(iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const iterator& a, const iterator& b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const iterator& a, const iterator& b) {
            return a.index_ == b.index_;
        }
        friend auto operator<=>(const iterator& a, const iterator& b) {
            return a.index_ <=> b.index_;
        }

      private:
        const Journal* journal_ = nullptr;
        std::size_t index_ = 0;
    };
    using const_iterator = iterator;

    Journal() = default;
    Journal(std::vector<std::shared_ptr<const Block>> full, Block last)
        : full_(std::move(full)), last_(std::move(last)) {}

    std::size_t size() const { return full_.size() * kBlock + last_.size(); }
    bool empty() const { return size() == 0; }
    const JournalEntry& operator[](std::size_t i) const {
        return i < full_.size() * kBlock ? (*full_[i / kBlock])[i % kBlock]
                                         : last_[i - full_.size() * kBlock];
    }
    const JournalEntry& front() const { return (*this)[0]; }
    const JournalEntry& back() const { return (*this)[size() - 1]; }
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size()}; }

  private:
    std::vector<std::shared_ptr<const Block>> full_;
    Block last_;
};

// Where the World keeps its journal; guarded by the World's lock.
class JournalStore {
  public:
    void record(JournalEntry entry) {
        if (!enabled_) return;
        if (last_.capacity() < Journal::kBlock) last_.reserve(Journal::kBlock);
        last_.push_back(std::move(entry));
        if (last_.size() == Journal::kBlock) {
            full_.push_back(std::make_shared<const Journal::Block>(std::move(last_)));
            last_ = {};
        }
    }
    Journal read() const { return {full_, last_}; }
    void clear() {
        full_.clear();
        last_.clear();
    }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool enabled() const { return enabled_; }

  private:
    std::vector<std::shared_ptr<const Journal::Block>> full_;
    Journal::Block last_;
    bool enabled_ = true;
};

}  // namespace sim
