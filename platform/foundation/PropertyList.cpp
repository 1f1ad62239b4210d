/*
 * Converts between binary property lists, libplist trees and QVariant values. parseBinary first
 * runs BinaryChecker over the raw bytes. The checker reads the 32-byte trailer, then walks each
 * container reachable from the top object depth-first on an explicit stack. It rejects offsets out
 * of range, cycles, nesting deeper than maxDepth, dictionary keys that are not strings or that
 * hold NUL, and graphs whose expanded node count passes a bound set by the file size; only after
 * that does plist_from_bin build the tree. fromVariantNode builds a tree from Qt values
 * recursively, and ToVariant reads one back, dropping what it cannot represent and clearing the
 * caller's completeness flag when it does.
 */
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/PlistArrayIteration.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

namespace {

void setError(QString* error, const QString& message)
{
    if (error)
        *error = message;
}

// Reads `size` bytes as a big-endian unsigned number, so the bytes 01 02 give 258; with more than
// 8 bytes the leading ones would be shifted out.
uint64_t readBigEndian(const uint8_t* p, int size)
{
    uint64_t v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Offsets and references take as many bytes as their largest value needs: libplist writes
// three-byte offsets from 64 KiB of objects on and three-byte references from 64Ki objects.
bool validSize(uint8_t size)
{
    // A size of zero would make the divisions in the range checks divide by zero, and more than 8
    // bytes would not fit a uint64_t.
    return size >= 1 && size <= 8;
}

// The layout of one container object: where its references start and how many there are.
struct Container {
    // The byte offset of the first reference, just after the marker byte and any extended count.
    uint64_t refsOffset = 0;
    uint64_t refCount = 0; // keys and values together for a dictionary
    bool dictionary = false;
};

// Walks the container table of a binary property list without building anything.
class BinaryChecker {
public:
    // Keeps a pointer into the byte array's buffer rather than a copy, so the array must outlive
    // the checker; checkBinary builds and uses it within one expression.
    BinaryChecker(const QByteArray& data) : m_data(reinterpret_cast<const uint8_t*>(data.constData())), m_size(uint64_t(data.size())) {}

    // The trailer must be read first, because walk depends on the sizes, the object count and the
    // table offset that it fills in.
    bool check(QString* error)
    {
        if (!readTrailer(error))
            return false;
        return walk(error);
    }

private:
    bool fail(QString* error, const QString& message)
    {
        setError(error, message);
        return false;
    }

    bool readTrailer(QString* error)
    {
        // The smallest input accepted is the 8-byte magic plus the 32-byte trailer.
        if (m_size < 8 + 32)
            return fail(error, QStringLiteral("property list too short"));
        if (std::memcmp(m_data, "bplist00", 8) != 0)
            return fail(error, QStringLiteral("not a binary property list"));
        // The trailer is the last 32 bytes: byte 6 is the offset width, byte 7 the reference
        // width, followed by three big-endian 64-bit fields for the object count, the top object
        // index and the offset-table position.
        const uint8_t* t = m_data + m_size - 32;
        m_offsetSize = t[6];
        m_refSize = t[7];
        m_objectCount = readBigEndian(t + 8, 8);
        m_top = readBigEndian(t + 16, 8);
        m_tableOffset = readBigEndian(t + 24, 8);
        // Objects and the offset table must both lie before the trailer.
        m_dataEnd = m_size - 32;
        if (!validSize(m_offsetSize) || !validSize(m_refSize))
            return fail(error, QStringLiteral("property list trailer is damaged"));
        // Each object takes at least one byte, so a count above the byte count cannot be right;
        // this also bounds the two vectors that walk allocates.
        if (m_objectCount == 0 || m_objectCount > m_size || m_top >= m_objectCount)
            return fail(error, QStringLiteral("property list object count is damaged"));
        // The check divides instead of multiplying, so a huge count cannot overflow: for example,
        // 100 bytes between the table and the trailer with 2-byte offsets leave room for 50
        // objects.
        if (m_tableOffset < 8 || m_tableOffset > m_dataEnd
            || (m_dataEnd - m_tableOffset) / m_offsetSize < m_objectCount)
            return fail(error, QStringLiteral("property list offset table is out of range"));
        return true;
    }

    bool offsetOf(uint64_t index, uint64_t* offset, QString* error)
    {
        // The read stays inside the table, because readTrailer proved the table holds
        // m_objectCount entries and every index passed here is below that count.
        uint64_t o = readBigEndian(m_data + m_tableOffset + index * m_offsetSize, m_offsetSize);
        // Objects lie between the magic and the offset table, so this refuses offsets into the
        // magic or past the table start, and it keeps m_data[offset] readable for the callers.
        if (o < 8 || o >= m_tableOffset)
            return fail(error, QStringLiteral("property list object offset is out of range"));
        *offset = o;
        return true;
    }

    // The element count of the object at `offset` (a string's characters, a container's
    // entries) and where its contents start.
    bool countOf(uint64_t offset, uint64_t* count, uint64_t* contents, QString* error)
    {
        *count = m_data[offset] & 0x0F;
        uint64_t pos = offset + 1;
        // A low nibble of 15 means the real count follows as an integer object. That object's own
        // low nibble is the log2 of its byte width and is allowed 0 to 3, which gives 1, 2, 4 or 8
        // bytes: marker 0x12 gives a 4-byte count.
        if (*count == 0x0F) {
            if (pos >= m_tableOffset)
                return fail(error, QStringLiteral("property list object is truncated"));
            const uint8_t intMarker = m_data[pos];
            if ((intMarker >> 4) != 0x1 || (intMarker & 0x0F) > 3)
                return fail(error, QStringLiteral("property list object size is damaged"));
            const int size = 1 << (intMarker & 0x0F);
            ++pos;
            // The extended count must end before the offset table.
            if (pos + size > m_tableOffset)
                return fail(error, QStringLiteral("property list object is truncated"));
            *count = readBigEndian(m_data + pos, size);
            pos += size;
        }
        *contents = pos;
        return true;
    }

    // Reads the container header at `offset`; false for a malformed one. Non-containers
    // leave `isContainer` false.
    bool container(uint64_t offset, bool* isContainer, Container* out, QString* error)
    {
        // The high nibble is the object type; this code takes 0xA to 0xD as the container kinds,
        // with 0xD as the dictionary.
        const uint8_t type = m_data[offset] >> 4;
        *isContainer = type == 0xA || type == 0xB || type == 0xC || type == 0xD;
        if (!*isContainer)
            return true;
        uint64_t count = 0;
        uint64_t pos = 0;
        if (!countOf(offset, &count, &pos, error))
            return false;
        out->dictionary = type == 0xD;
        if (type == 0xD) {
            // This is checked before doubling, so count * 2 cannot overflow.
            if (count > m_size)
                return fail(error, QStringLiteral("property list container size is damaged"));
            // A dictionary stores all its key references and then all its value references, so its
            // reference list is twice its entry count.
            count *= 2;
        }
        // Division again avoids overflow: all the references must fit between the start of the
        // contents and the offset table.
        if (count > m_size || (m_tableOffset - pos) / m_refSize < count)
            return fail(error, QStringLiteral("property list container is truncated"));
        out->refsOffset = pos;
        out->refCount = count;
        return true;
    }

    // A dictionary key must be a string without U+0000: libplist hands keys out as C strings
    // and aborts the process on one that a NUL would cut short.
    bool checkKey(uint64_t index, QString* error)
    {
        uint64_t offset = 0;
        if (!offsetOf(index, &offset, error))
            return false;
        const uint8_t type = m_data[offset] >> 4;
        // Only the two string types are accepted, and the code reads type 0x6 as two bytes per
        // character.
        if (type != 0x5 && type != 0x6)
            return fail(error, QStringLiteral("property list dictionary key is not a string"));
        uint64_t count = 0;
        uint64_t pos = 0;
        if (!countOf(offset, &count, &pos, error))
            return false;
        const uint64_t unit = type == 0x6 ? 2 : 1;
        // The length is checked first, so the scan for NUL stays inside the object area.
        if (count > m_size || (m_tableOffset - pos) / unit < count)
            return fail(error, QStringLiteral("property list key is truncated"));
        // A three-character key of type 0x6 is read as three 16-bit units, and any unit equal to
        // zero fails.
        for (uint64_t i = 0; i < count; ++i) {
            if (readBigEndian(m_data + pos + i * unit, int(unit)) == 0)
                return fail(error, QStringLiteral("property list dictionary key holds U+0000"));
        }
        return true;
    }

    // Depth-first over the containers reachable from the top object. Each object is finished
    // once; its expanded size (the nodes libplist would create for it) is kept.
    bool walk(QString* error)
    {
        // Unseen objects have not been reached yet. Open ones are on the stack, so reaching one
        // again is a cycle. Done ones have their expanded size in `expanded`.
        enum State : uint8_t { Unseen, Open, Done };
        // Both vectors are sized by the object count, which readTrailer capped at the file size.
        std::vector<uint8_t> state(m_objectCount, Unseen);
        std::vector<uint64_t> expanded(m_objectCount, 0);
        // `next` is the index of the next reference to follow, and `total` counts this container
        // and everything below it, starting at 1 for the container itself.
        struct Frame {
            uint64_t index;
            Container c;
            uint64_t next = 0;
            uint64_t total = 1;
        };
        std::vector<Frame> stack;
        // Without shared containers every node but the top costs at least one reference byte.
        const uint64_t limit = 2 * m_size + 1024;

        // Scalars are finished at once with a size of 1 and never pushed; `pushed` tells the
        // caller which case happened, so that it can count a scalar itself.
        auto enter = [&](uint64_t index, bool* pushed) -> bool {
            *pushed = false;
            uint64_t offset = 0;
            if (!offsetOf(index, &offset, error))
                return false;
            bool isContainer = false;
            Container c;
            if (!container(offset, &isContainer, &c, error))
                return false;
            if (!isContainer) {
                state[index] = Done;
                expanded[index] = 1;
                return true;
            }
            // The stack holds one frame for each open container, so its size is the current
            // nesting depth.
            if (stack.size() >= size_t(PropertyList::maxDepth))
                return fail(error, QStringLiteral("property list nests too deep"));
            state[index] = Open;
            stack.push_back(Frame{index, c});
            *pushed = true;
            return true;
        };

        bool pushed = false;
        // When the top object is a scalar the stack stays empty and the loop never runs.
        if (!enter(m_top, &pushed))
            return false;
        while (!stack.empty()) {
            Frame& f = stack.back();
            // Once all references have been followed, the subtree size is recorded, the frame is
            // popped and its total is added to the parent's.
            if (f.next == f.c.refCount) {
                if (f.total > limit)
                    return fail(error, QStringLiteral("property list expands too far"));
                state[f.index] = Done;
                expanded[f.index] = f.total;
                const uint64_t total = f.total;
                stack.pop_back();
                if (!stack.empty())
                    stack.back().total += total;
                continue;
            }
            const uint64_t ref = readBigEndian(m_data + f.c.refsOffset + f.next * m_refSize, m_refSize);
            // In a dictionary, references in the first half are keys.
            const bool isKey = f.c.dictionary && f.next < f.c.refCount / 2;
            ++f.next;
            if (ref >= m_objectCount)
                return fail(error, QStringLiteral("property list reference is out of range"));
            if (isKey && !checkKey(ref, error))
                return false;
            // An Open target is an ancestor that is still being walked, so following it would
            // never end.
            if (state[ref] == Open)
                return fail(error, QStringLiteral("property list refers to itself"));
            // A shared object that was already walked is not entered again, but its whole expanded
            // size is charged at every reference, because libplist copies it there: an array
            // holding the same 1000-node array twice totals 2001.
            if (state[ref] == Done) {
                f.total += expanded[ref];
                if (f.total > limit)
                    return fail(error, QStringLiteral("property list expands too far"));
                continue;
            }
            if (!enter(ref, &pushed))
                return false;
            // A scalar reached for the first time adds one node, while a pushed container adds its
            // total when it is popped.
            if (!pushed)
                stack.back().total += 1;
        }
        return true;
    }

    // Points into the caller's byte array and is not owned by the checker.
    const uint8_t* m_data;
    uint64_t m_size;
    uint8_t m_offsetSize = 0;
    uint8_t m_refSize = 0;
    uint64_t m_objectCount = 0;
    uint64_t m_top = 0;
    uint64_t m_tableOffset = 0;
    uint64_t m_dataEnd = 0;
};

plist_t fromVariantNode(const QVariant& value, int depth, QString* error);

// When a child fails, the array built so far is freed and null is returned, so a partial tree
// never reaches the caller.
plist_t listNode(const QVariantList& list, int depth, QString* error)
{
    plist_t array = plist_new_array();
    for (const QVariant& item : list) {
        plist_t child = fromVariantNode(item, depth + 1, error);
        if (!child) {
            plist_free(array);
            return nullptr;
        }
        // libplist's append takes ownership of the child, so the child is freed along with the
        // array.
        plist_array_append_item(array, child);
    }
    return array;
}

// Serves both QVariantMap and QVariantHash through their shared const-iterator interface; each key
// is converted to UTF-8.
template <class Map>
plist_t mapNode(const Map& map, int depth, QString* error)
{
    plist_t dict = plist_new_dict();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        plist_t child = fromVariantNode(it.value(), depth + 1, error);
        if (!child) {
            plist_free(dict);
            return nullptr;
        }
        plist_dict_set_item(dict, it.key().toUtf8().constData(), child);
    }
    return dict;
}

plist_t fromVariantNode(const QVariant& value, int depth, QString* error)
{
    // Depth counts containers from 0 at the root, so a value nested deeper than maxDepth fails
    // before anything below it is built.
    if (depth > PropertyList::maxDepth) {
        setError(error, QStringLiteral("value nests too deep"));
        return nullptr;
    }
    switch (value.typeId()) {
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        // Every integer type except unsigned 64-bit goes through toLongLong and is stored as the
        // same 64-bit pattern, so -1 is stored with all bits set and reads back as -1 through the
        // qint64 cast in ToVariant.
        return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        // Values above INT64_MAX are refused, because reading back casts to qint64 and would turn
        // them negative.
        if (v > qulonglong(INT64_MAX)) {
            setError(error, QStringLiteral("integer does not fit a signed 64-bit value"));
            return nullptr;
        }
        return plist_new_uint(uint64_t(v));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case QMetaType::QDateTime: {
        const QDateTime when = value.toDateTime();
        if (!when.isValid()) {
            setError(error, QStringLiteral("invalid date"));
            return nullptr;
        }
        // This gives milliseconds since 2001: 2001-01-01 00:00:01.5 UTC gives 1500.
        const qint64 ms = when.toMSecsSinceEpoch() - PropertyList::epoch2001 * 1000;
        // Floor division keeps the microsecond part from being negative: -1500 ms gives sec -2 and
        // usec 500000, where plain division would give -1 and -500000.
        const qint64 sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        const qint64 usec = (ms - sec * 1000) * 1000;
        // libplist's date setter takes 32-bit seconds, which covers about 68 years on either side
        // of 2001.
        if (sec < INT32_MIN || sec > INT32_MAX) {
            setError(error, QStringLiteral("date out of the property-list range"));
            return nullptr;
        }
        return plist_new_date(int32_t(sec), int32_t(usec));
    }
    // QStringList has no property-list form of its own, so it is rebuilt as a QVariantList of
    // strings and written as an array.
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString& s : value.toStringList())
            list.append(s);
        return listNode(list, depth, error);
    }
    case QMetaType::QVariantList:
        return listNode(value.toList(), depth, error);
    case QMetaType::QVariantMap:
        return mapNode(value.toMap(), depth, error);
    case QMetaType::QVariantHash:
        return mapNode(value.toHash(), depth, error);
    // Invalid QVariants end up here too, and their meta type has no name, hence the fallback text.
    default:
        setError(error, QStringLiteral("a property list cannot hold a value of type %1")
                            .arg(QString::fromLatin1(value.metaType().name() ? value.metaType().name() : "null")));
        return nullptr;
    }
}

// Carries the UID policy and the optional completeness flag through the recursion; node() is const
// and shares both across every level.
struct ToVariant {
    PropertyList::Uids uids;
    bool* complete;

    // Called wherever a value is dropped. It returns an invalid QVariant, which the array and
    // dictionary branches skip, and clears *complete so that the caller can tell the result is
    // partial.
    QVariant omitted() const
    {
        if (complete)
            *complete = false;
        return {};
    }

    QVariant node(plist_t node, int depth) const;
};

QVariant ToVariant::node(plist_t node, int depth) const
{
    // Beyond maxDepth the subtree is dropped instead of followed.
    if (!node || depth > PropertyList::maxDepth)
        return omitted();
    switch (plist_get_node_type(node)) {
    case PLIST_STRING:
        return PropertyList::toQString(node);
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return bool(b);
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        // The unsigned payload is reinterpreted as signed, matching fromVariantNode, which stores
        // negative numbers as their 64-bit pattern.
        return QVariant::fromValue<qint64>(qint64(v));
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return v;
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* p = plist_get_data_ptr(node, &length);
        // A null data pointer gives an empty but non-null QByteArray.
        return p ? QByteArray(p, qsizetype(length)) : QByteArray("");
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // The binary form holds a double; round to the millisecond QDateTime keeps.
        const qint64 ms = (qint64(sec) + PropertyList::epoch2001) * 1000 + std::llround(usec / 1000.0);
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    }
    case PLIST_ARRAY: {
        QVariantList list;
        // Dropped items are skipped, so the list can come out shorter than the array and later
        // items move down in index.
        list.reserve(plist_array_get_size(node));
        plistdetail::forEachItem(node, [&](plist_t item) {
            QVariant v = this->node(item, depth + 1);
            if (v.isValid())
                list.append(v);
            return true;
        });
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        // The iterator and each key it hands out are heap memory that the caller releases with
        // free; the key is freed on the last, value-less step as well.
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            if (!value) {
                std::free(key);
                break;
            }
            QVariant v = this->node(value, depth + 1);
            // Entries whose value was dropped are left out altogether.
            if (key && v.isValid())
                map.insert(QString::fromUtf8(key), v);
            std::free(key);
        }
        std::free(it);
        return map;
    }
    case PLIST_UID: {
        // Unless the keyed-archive form is asked for, UIDs are dropped, which marks the result
        // incomplete.
        if (uids != PropertyList::Uids::AsDictionary)
            return omitted();
        uint64_t v = 0;
        plist_get_uid_val(node, &v);
        // UID 3 becomes {"CF$UID": 3}.
        return QVariantMap{{QStringLiteral("CF$UID"), QVariant::fromValue<qint64>(qint64(v))}};
    }
    default:
        return omitted();
    }
}

} // namespace

// Size is checked first, so oversized input never reaches the checker or libplist's 32-bit length.
bool PropertyList::checkBinary(const QByteArray& data, QString* error)
{
    if (data.size() > maxSize)
        return setError(error, QStringLiteral("property list too large")), false;
    return BinaryChecker(data).check(error);
}

PropertyList::Node PropertyList::parseBinary(const QByteArray& data, QString* error)
{
    if (!checkBinary(data, error))
        return Node();
    plist_t root = nullptr;
    // maxSize is 256 MiB, so the cast to a 32-bit length cannot lose any bytes.
    plist_from_bin(data.constData(), uint32_t(data.size()), &root);
    if (!root)
        setError(error, QStringLiteral("property list could not be read"));
    // When libplist fails, the Node holds null and the error is already set.
    return Node(root);
}

QByteArray PropertyList::toBinary(plist_t root)
{
    if (!root)
        return {};
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    if (!bytes)
        return {};
    QByteArray out(bytes, qsizetype(length));
    // The buffer belongs to libplist and is released with its own free function after it has been
    // copied.
    plist_to_bin_free(bytes);
    return out;
}

PropertyList::Node PropertyList::fromVariant(const QVariant& value, QString* error)
{
    return Node(fromVariantNode(value, 0, error));
}

QVariant PropertyList::toVariant(plist_t node, Uids uids, bool* complete)
{
    if (complete)
        *complete = true;
    // `complete` starts true and ToVariant only ever clears it.
    return ToVariant{uids, complete}.node(node, 0);
}

bool PropertyList::isSupported(const QVariant& value)
{
    // Builds the full tree and frees it at once, so it accepts exactly the values that fromVariant
    // accepts.
    return bool(fromVariant(value));
}

QString PropertyList::toQString(plist_t stringNode)
{
    uint64_t length = 0;
    const char* p = plist_get_string_ptr(stringNode, &length);
    // A string entry is never "none", even when it is empty.
    if (!p || length == 0)
        return QStringLiteral("");
    return QString::fromUtf8(p, qsizetype(length));
}

} // namespace platform
