#pragma once
// A copy of a list to walk while the calls made during the walk may change
// the list. The owner of the list keeps one SnapshotBuffer beside it; Take
// copies the list into the buffer's kept storage, so a walk repeated every
// frame allocates nothing once that storage has grown. A walk that starts
// while an outer walk still holds the storage (a call that leads back to the
// same list) copies into storage of its own, so it never overwrites the outer
// walk's copy. The owner must outlive the snapshots taken from its buffer.
//
//   auto components = m_componentWalk.Take(m_components);
//   for (auto& c : components) c->OnSomething(); // may add or remove components
#include <vector>

namespace engine::detail {

template <class T>
class SnapshotBuffer {
public:
    class Snapshot {
    public:
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;
        ~Snapshot() {
            if (!m_buffer) return;
            m_buffer->m_storage.clear(); // drops the references, keeps the storage
            m_buffer->m_inUse = false;
        }

        const std::vector<T>& items() const { return m_buffer ? m_buffer->m_storage : m_own; }
        auto begin() const { return items().begin(); }
        auto end() const { return items().end(); }

    private:
        friend class SnapshotBuffer;
        template <class F>
        Snapshot(SnapshotBuffer& buffer, F& fill) {
            if (buffer.m_inUse) {
                fill(m_own);
                return;
            }
            fill(buffer.m_storage);
            buffer.m_inUse = true;
            m_buffer = &buffer;
        }

        SnapshotBuffer* m_buffer = nullptr; // null: a nested walk with its own copy
        std::vector<T> m_own;
    };

    SnapshotBuffer() = default;
    // A copied owner starts with storage of its own.
    SnapshotBuffer(const SnapshotBuffer&) {}
    SnapshotBuffer& operator=(const SnapshotBuffer&) { return *this; }

    [[nodiscard]] Snapshot Take(const std::vector<T>& source) {
        auto copy = [&](std::vector<T>& into) { into.assign(source.begin(), source.end()); };
        return Snapshot(*this, copy);
    }
    // Like Take, with the copy made by `fill(std::vector<T>& into)` (into is
    // empty): a filtered or converted copy.
    template <class F>
    [[nodiscard]] Snapshot TakeWith(F fill) {
        return Snapshot(*this, fill);
    }

private:
    std::vector<T> m_storage;
    bool m_inUse = false;
};

} // namespace engine::detail
