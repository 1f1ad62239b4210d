#pragma once
// A position in a sectioned list: section and row. A default-constructed one is "none"
// (the platform's nil index path).

#include <QHashFunctions>
#include <QList>

#include <cstdint>

namespace platform {

struct NSIndexPath {
    int64_t section = -1;
    int64_t row = -1;

    constexpr NSIndexPath() = default;
    constexpr NSIndexPath(int64_t s, int64_t r) : section(s), row(r) {}
    static constexpr NSIndexPath indexPathForRow(int64_t row, int64_t section) { return NSIndexPath(section, row); }

    bool isValid() const { return section >= 0 && row >= 0; }
    int64_t item() const { return row; }
    bool operator==(const NSIndexPath& o) const { return section == o.section && row == o.row; }
    bool operator!=(const NSIndexPath& o) const { return !(*this == o); }
    bool operator<(const NSIndexPath& o) const { return section != o.section ? section < o.section : row < o.row; }
};

inline size_t qHash(const NSIndexPath& p, size_t seed = 0)
{
    return qHashMulti(seed, p.section, p.row);
}

} // namespace platform
