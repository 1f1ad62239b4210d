/*
 * Reads and writes keyed archives: binary property lists whose "$objects" array holds every
 * string, data, number, container and record, each addressed by its index as a UID, with "$top"
 * mapping keys to root references. KeyedArchiver builds that array as Codable objects encode
 * themselves through its encode calls; each record's keys go into the record's own dictionary
 * until it is done, and encodedData() seals the archive so later calls fail. KeyedUnarchiver
 * parses and checks the header, then decode calls resolve UIDs against "$objects", make records
 * through a process-wide registry of factories, check them against the caller's allowed classes
 * and let initWithCoder read keys from the record's dictionary. Both sides keep only the first
 * error and return empty values once one is recorded, and decoding caches each entry so shared
 * references are decoded once.
 */
#include "platform/foundation/KeyedArchive.h"

#include "platform/foundation/PlistArrayIteration.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <vector>

// Used for the warnings logged when archiving or unarchiving fails.
Q_LOGGING_CATEGORY(lcKeyedArchive, "platform.keyedarchive")

namespace platform {

namespace {

// Written as "$archiver", and reading refuses any archive whose "$archiver" differs from it.
const char* const kArchiver = "NSKeyedArchiver";
// Written as "$version"; open() accepts only this exact unsigned value, so any other version is
// refused.
constexpr uint64_t kVersion = 100000;

// Objects and plain containers nested deeper than this are refused, whether they come from
// one archive or from archives nested as data inside each other (counted per thread).
constexpr int kMaxDecodeDepth = 128;
// Thread-local, so an archive nested as data and decoded inside an initWithCoder on the same
// thread adds to the same count, while decoding on other threads keeps its own.
thread_local int t_decodeDepth = 0;

// Archives with more objects than this are refused before anything is decoded: far beyond
// any record list the system keeps, it bounds the work and memory one file can cause.
constexpr uint32_t kMaxArchiveObjects = 1000000;

using platform::plistdetail::forEachItem;

// RAII counter: each live guard adds one level and its destructor removes it, even when the visit
// was refused. tooDeep is checked after the increment, so with 128 guards alive decoding goes on
// and the 129th fails.
class DepthGuard {
public:
    DepthGuard() { ++t_decodeDepth; }
    ~DepthGuard() { --t_decodeDepth; }
    bool tooDeep() const { return t_decodeDepth > kMaxDecodeDepth; }
};

// Keys beginning with "$" are escaped with one more "$", so that no record key can clash
// with "$class" and the other keys of the format.
QByteArray escapeKey(const QString& key)
{
    // Example: "$class" becomes "$$class" and "$$x" becomes "$$$x"; keys not starting with "$" are
    // unchanged. Reading escapes the key the same way before the lookup, so a round trip gives
    // back the key the caller used.
    QByteArray k = key.toUtf8();
    if (k.startsWith('$'))
        k.prepend('$');
    return k;
}

// On reading, the plain and mutable names are taken as the same container form.
bool isArrayClass(const QString& name)
{
    return name == QLatin1String("NSArray") || name == QLatin1String("NSMutableArray");
}

bool isDictionaryClass(const QString& name)
{
    return name == QLatin1String("NSDictionary") || name == QLatin1String("NSMutableDictionary");
}

// Class names mapped to the factories that make empty records, shared by all threads and guarded
// by the mutex.
struct Registry {
    std::mutex mutex;
    QHash<QString, KeyedUnarchiver::Factory> factories;
};

Registry& registry()
{
    // Never freed, so lookups stay usable while other statics are being destroyed.
    static auto* r = new Registry;
    return *r;
}

// Returns a copy of the factory taken under the lock, so the caller runs it without holding the
// mutex. An unknown name gives an empty Factory.
KeyedUnarchiver::Factory factoryFor(const QString& name)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.factories.value(name);
}

} // namespace

// ============================================================================ Codable

Codable::~Codable() = default;

// The default hierarchy is the class name followed by NSObject. beginObject prepends className()
// when an override does not put it first.
QStringList Codable::classHierarchy() const
{
    return {className(), QStringLiteral("NSObject")};
}

// ====================================================================== KeyedArchiver

struct KeyedArchiver::Impl {
    // The "$objects" being built. An entry's index in this array is its UID.
    PropertyList::Node objects{plist_new_array()};
    // The "$top" dictionary. Keys encoded outside any object, such as "root", land here.
    PropertyList::Node top{plist_new_dict()};
    // Not owned: it points either at top or at a dictionary already handed to objects.
    plist_t current = nullptr; // the dictionary that keys go into
    // Objects being encoded (a reference back to one becomes a back reference) and objects
    // held by `keepAlive` (stored once however often they are encoded). An object known by a
    // raw pointer alone leaves the map when done, as its address may be reused afterwards.
    std::unordered_map<const Codable*, uint64_t> objectUids;
    // Holding these owners keeps their addresses alive for the archiver's lifetime, so an entry in
    // objectUids can never be matched by another object at a reused address.
    std::vector<std::shared_ptr<const Codable>> keepAlive;
    // Equal strings share one entry, so encoding the same string twice gives the same UID.
    QHash<QString, uint64_t> stringUids;
    // Keyed by the first class name only. The "$classes" list written for a name is the hierarchy
    // given the first time that name was met.
    QHash<QString, uint64_t> classUids;
    QString error;
    // Set by finish(). After that, closed() makes every encode call fail.
    bool finished = false;
    // Nesting of objects being encoded now. It is capped at the decoder's own limit, so the
    // archiver does not write nesting the unarchiver would refuse.
    int depth = 0;

    Impl()
    {
        // Entry 0 is "$null", so UID 0 means null in every reference, and readers require that
        // entry.
        plist_array_append_item(objects.get(), plist_new_string("$null"));
        current = top.get();
    }

    void fail(const QString& message)
    {
        // The first error wins; later failures are neither stored nor logged.
        if (error.isEmpty()) {
            error = message;
            qCWarning(lcKeyedArchive) << "archive failed:" << message;
        }
    }

    uint64_t append(plist_t node)
    {
        // The UID is the array size before the append. Example: with "$null" and one string
        // present, the next node gets UID 2. The objects array takes ownership of the node.
        const uint64_t uid = plist_array_get_size(objects.get());
        plist_array_append_item(objects.get(), node);
        return uid;
    }

    // Encoding after encodedData() has nowhere to go.
    bool closed()
    {
        // Records a failure and leaves the encoded data unchanged.
        if (finished)
            fail(QStringLiteral("value encoded after the archive was finished"));
        return finished;
    }

    void set(const QString& key, plist_t node)
    {
        // The dictionary takes ownership of the node. Encoding the same key twice into one object
        // replaces the earlier value.
        plist_dict_set_item(current, escapeKey(key).constData(), node);
    }

    uint64_t classUid(const QStringList& hierarchy)
    {
        // The first call for a class name appends a class description holding "$classname" and
        // "$classes". Later calls return that UID.
        const QString name = hierarchy.value(0);
        auto it = classUids.constFind(name);
        if (it != classUids.constEnd())
            return *it;
        plist_t cls = plist_new_dict();
        plist_dict_set_item(cls, "$classname", plist_new_string(name.toUtf8().constData()));
        plist_t classes = plist_new_array();
        for (const QString& c : hierarchy)
            plist_array_append_item(classes, plist_new_string(c.toUtf8().constData()));
        plist_dict_set_item(cls, "$classes", classes);
        const uint64_t uid = append(cls);
        classUids.insert(name, uid);
        return uid;
    }

    uint64_t stringUid(const QString& s)
    {
        // A null QString encodes as "$null" (UID 0), while an empty non-null string gets an entry
        // of its own.
        if (s.isNull())
            return 0;
        auto it = stringUids.constFind(s);
        if (it != stringUids.constEnd())
            return *it;
        const uint64_t uid = append(plist_new_string(s.toUtf8().constData()));
        stringUids.insert(s, uid);
        return uid;
    }

    // A container object ("NSArray", "NSDate"...): a dictionary with its class, appended now
    // so that it precedes its elements.
    plist_t newClassedDict(const QStringList& hierarchy, uint64_t* uid)
    {
        plist_t dict = plist_new_dict();
        *uid = append(dict);
        // classUid may append the class description after this dictionary, so an object's class
        // entry can have a higher UID than the object.
        plist_dict_set_item(dict, "$class", plist_new_uid(classUid(hierarchy)));
        return dict;
    }

    // Starts an object: its dictionary goes into "$objects" and becomes the place keys go.
    // `started` is false for null, an object met already and a failure.
    uint64_t beginObject(const Codable* object, bool* started)
    {
        *started = false;
        // A null object becomes UID 0 and nothing is started.
        if (!object)
            return 0;
        // An object being encoded now, or one kept alive, returns its existing UID without being
        // encoded again. A cycle therefore turns into a back reference instead of endless
        // recursion.
        auto it = objectUids.find(object);
        if (it != objectUids.end())
            return it->second;
        // The depth check runs before anything is appended, so a refused object leaves no
        // half-built entry.
        if (depth >= kMaxDecodeDepth) {
            fail(QStringLiteral("objects nest too deep to archive"));
            return 0;
        }
        QStringList hierarchy = object->classHierarchy();
        const QString name = object->className();
        if (name.isEmpty()) {
            fail(QStringLiteral("an object without a class name cannot be archived"));
            return 0;
        }
        // Makes className() the first entry of "$classes". That entry is the key classUid caches
        // on.
        if (hierarchy.value(0) != name)
            hierarchy.prepend(name);
        uint64_t uid = 0;
        plist_t dict = newClassedDict(hierarchy, &uid);
        // Registered before encodeWithCoder runs, so references back to this object from inside it
        // find its UID.
        objectUids.emplace(object, uid);
        // Keys from encodeWithCoder go into this dictionary until encodeCodable restores the saved
        // one.
        current = dict;
        ++depth;
        *started = true;
        return uid;
    }

    // Runs encodeWithCoder between beginObject and the restore of current and depth. With `keep`,
    // the object stays in objectUids, so every later encode of it shares one entry. Without it,
    // the entry is removed, and a later encode of the same pointer writes a fresh copy.
    uint64_t encodeCodable(const Codable* object, KeyedArchiver* coder,
                           const std::shared_ptr<const Codable>& keep = nullptr)
    {
        plist_t saved = current;
        bool started = false;
        const uint64_t uid = beginObject(object, &started);
        if (started) {
            object->encodeWithCoder(*coder);
            current = saved;
            --depth;
            if (keep)
                keepAlive.push_back(keep);
            else
                objectUids.erase(object);
        }
        return uid;
    }

    uint64_t dateUid(const QDateTime& when)
    {
        // An invalid date becomes "$null".
        if (!when.isValid())
            return 0;
        uint64_t uid = 0;
        plist_t dict = newClassedDict({QStringLiteral("NSDate"), QStringLiteral("NSObject")}, &uid);
        // Fractional seconds since PropertyList::epoch2001. Example: a time 1500 ms after that
        // epoch is stored as 1.5.
        const double seconds = double(when.toMSecsSinceEpoch() - PropertyList::epoch2001 * 1000) / 1000.0;
        plist_dict_set_item(dict, "NS.time", plist_new_real(seconds));
        return uid;
    }

    uint64_t arrayUid(const std::vector<uint64_t>& uids)
    {
        // Element UIDs are gathered by the caller before this runs, so the array's own entry comes
        // after its elements.
        uint64_t uid = 0;
        plist_t dict = newClassedDict({QStringLiteral("NSArray"), QStringLiteral("NSObject")}, &uid);
        plist_t refs = plist_new_array();
        for (uint64_t u : uids)
            plist_array_append_item(refs, plist_new_uid(u));
        plist_dict_set_item(dict, "NS.objects", refs);
        return uid;
    }

    // A plain property-list value. Numbers and bools are entries of "$objects" of their own
    // (as the platform stores an NSNumber); null gives "$null".
    uint64_t valueUid(const QVariant& value, int level)
    {
        // `level` counts container nesting, starting at 0 at the call site. Past half of
        // PropertyList::maxDepth the whole archive fails.
        if (level > PropertyList::maxDepth / 2) {
            fail(QStringLiteral("value nests too deep to archive"));
            return 0;
        }
        // Invalid and nullptr variants both become "$null".
        if (!value.isValid() || value.typeId() == QMetaType::Nullptr)
            return 0;
        switch (value.typeId()) {
        case QMetaType::QString:
            return stringUid(value.toString());
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // A null byte array becomes "$null", while an empty non-null one gets a data entry.
            if (bytes.isNull())
                return 0;
            return append(plist_new_data(bytes.constData(), uint64_t(bytes.size())));
        }
        case QMetaType::QDateTime:
            return dateUid(value.toDateTime());
        // A QStringList goes through toList, so each string is shared through stringUid like any
        // other.
        case QMetaType::QStringList:
        case QMetaType::QVariantList: {
            const QVariantList list = value.toList();
            std::vector<uint64_t> uids;
            uids.reserve(size_t(list.size()));
            for (const QVariant& item : list)
                uids.push_back(valueUid(item, level + 1));
            return arrayUid(uids);
        }
        case QMetaType::QVariantMap:
        case QMetaType::QVariantHash: {
            QVariantMap map;
            // A hash is copied into a QVariantMap, so keys are written in the map's sorted order
            // and the same contents always give the same archive.
            if (value.typeId() == QMetaType::QVariantMap) {
                map = value.toMap();
            } else {
                const QVariantHash hash = value.toHash();
                for (auto it = hash.constBegin(); it != hash.constEnd(); ++it)
                    map.insert(it.key(), it.value());
            }
            // Keys and values are appended before the dictionary entry, at the same positions in
            // the two vectors, so key i pairs with value i.
            std::vector<uint64_t> keys, values;
            for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
                keys.push_back(stringUid(it.key()));
                values.push_back(valueUid(it.value(), level + 1));
            }
            uint64_t uid = 0;
            plist_t dict = newClassedDict({QStringLiteral("NSDictionary"), QStringLiteral("NSObject")}, &uid);
            plist_t k = plist_new_array();
            plist_t v = plist_new_array();
            for (size_t i = 0; i < keys.size(); ++i) {
                plist_array_append_item(k, plist_new_uid(keys[i]));
                plist_array_append_item(v, plist_new_uid(values[i]));
            }
            plist_dict_set_item(dict, "NS.keys", k);
            plist_dict_set_item(dict, "NS.objects", v);
            return uid;
        }
        default: {
            // Scalars: the same conversions as the user defaults.
            QString why;
            // Scalars not handled above go through PropertyList::fromVariant. If it cannot convert
            // one, its reason becomes the archive's error.
            PropertyList::Node node = PropertyList::fromVariant(value, &why);
            if (!node) {
                fail(why);
                return 0;
            }
            // Ownership passes to the objects array.
            return append(node.release());
        }
        }
    }

    QByteArray finish()
    {
        // Only the first call does anything, and a failed archive yields empty bytes. Both cases
        // set finished, so any encode afterwards also fails.
        if (finished)
            return {};
        finished = true;
        if (!error.isEmpty())
            return {};
        PropertyList::Node root(plist_new_dict());
        plist_dict_set_item(root.get(), "$version", plist_new_uint(kVersion));
        plist_dict_set_item(root.get(), "$archiver", plist_new_string(kArchiver));
        // top and objects are released into root, so Impl no longer owns them. current is cleared
        // because it pointed into them.
        plist_dict_set_item(root.get(), "$top", top.release());
        plist_dict_set_item(root.get(), "$objects", objects.release());
        current = nullptr;
        return PropertyList::toBinary(root.get());
    }
};

KeyedArchiver::KeyedArchiver() : d(std::make_unique<Impl>()) {}

KeyedArchiver::~KeyedArchiver() = default;

// Call once. Later calls return empty bytes.
QByteArray KeyedArchiver::encodedData()
{
    return d->finish();
}

QByteArray KeyedArchiver::archivedDataWithRootObject(const Codable* root)
{
    KeyedArchiver archiver;
    // Stored in "$top" under "root", the key rootUid reads back. A null root gives a valid archive
    // whose root is UID 0.
    archiver.encodeObject(root, QStringLiteral("root"));
    return archiver.encodedData();
}

QByteArray KeyedArchiver::archivedDataWithRootObjects(const QList<CodablePtr>& roots)
{
    KeyedArchiver archiver;
    // The root is an array of shared records, read back by decodeRootObjects.
    archiver.encodeObjects(roots, QStringLiteral("root"));
    return archiver.encodedData();
}

QByteArray KeyedArchiver::archivedDataWithRootValue(const QVariant& root)
{
    KeyedArchiver archiver;
    archiver.encodeValue(root, QStringLiteral("root"));
    return archiver.encodedData();
}

bool KeyedArchiver::writeArchiveFile(const QByteArray& archive, const QString& path)
{
    // A failed encoding gives empty bytes, and then no file is touched.
    if (archive.isEmpty() || path.isEmpty())
        return false;
    const QString folder = QFileInfo(path).absolutePath();
    // Creates the parent folder when it is absent, then writes the whole file atomically with
    // owner-only access.
    if (!QFileInfo::exists(folder))
        Paths::ensureDir(folder);
    return AtomicFile::write(path, archive, AtomicFile::Access::OwnerOnly);
}

bool KeyedArchiver::archiveRootObjectToFile(const Codable* root, const QString& path)
{
    return writeArchiveFile(archivedDataWithRootObject(root), path);
}

bool KeyedArchiver::archiveRootValueToFile(const QVariant& root, const QString& path)
{
    return writeArchiveFile(archivedDataWithRootValue(root), path);
}

// The object is encoded again at each call, except while it is being encoded itself, when the call
// gives a back reference.
void KeyedArchiver::encodeObject(const Codable* object, const QString& key)
{
    if (d->closed())
        return;
    const uint64_t uid = d->encodeCodable(object, this);
    d->set(key, plist_new_uid(uid));
}

// Shared objects are stored once per archive, however often they are encoded.
void KeyedArchiver::encodeSharedObject(const std::shared_ptr<const Codable>& object, const QString& key)
{
    if (d->closed())
        return;
    const uint64_t uid = d->encodeCodable(object.get(), this, object);
    d->set(key, plist_new_uid(uid));
}

void KeyedArchiver::encodeString(const QString& value, const QString& key)
{
    if (d->closed())
        return;
    // Stored as a reference to a shared string entry, not inline.
    d->set(key, plist_new_uid(d->stringUid(value)));
}

void KeyedArchiver::encodeData(const QByteArray& value, const QString& key)
{
    if (d->closed())
        return;
    // A null byte array is passed as an invalid variant and so encodes as "$null".
    d->set(key, plist_new_uid(d->valueUid(value.isNull() ? QVariant() : QVariant(value), 0)));
}

void KeyedArchiver::encodeDate(const QDateTime& value, const QString& key)
{
    if (d->closed())
        return;
    d->set(key, plist_new_uid(d->dateUid(value)));
}

void KeyedArchiver::encodeInt32(int32_t value, const QString& key)
{
    if (d->closed())
        return;
    // Numbers are stored inline in the current dictionary. A negative value keeps its
    // two's-complement bits in the unsigned node: -1 is stored as 0xFFFFFFFFFFFFFFFF, and
    // decodeInt64 casts it back to -1.
    d->set(key, plist_new_uint(uint64_t(int64_t(value))));
}

void KeyedArchiver::encodeInt64(int64_t value, const QString& key)
{
    if (d->closed())
        return;
    d->set(key, plist_new_uint(uint64_t(value)));
}

void KeyedArchiver::encodeBool(bool value, const QString& key)
{
    if (d->closed())
        return;
    // Stored inline. decodeBool also reads numbers, treating non-zero as true.
    d->set(key, plist_new_bool(value ? 1 : 0));
}

void KeyedArchiver::encodeDouble(double value, const QString& key)
{
    if (d->closed())
        return;
    d->set(key, plist_new_real(value));
}

void KeyedArchiver::encodeFloat(float value, const QString& key)
{
    if (d->closed())
        return;
    // Widened to double. decodeFloat narrows it back.
    d->set(key, plist_new_real(double(value)));
}

void KeyedArchiver::encodeObjects(const QList<CodablePtr>& objects, const QString& key)
{
    if (d->closed())
        return;
    std::vector<uint64_t> uids;
    uids.reserve(size_t(objects.size()));
    // Each element is encoded as shared. A null element stays in the array as UID 0.
    for (const CodablePtr& object : objects)
        uids.push_back(d->encodeCodable(object.get(), this, object));
    d->set(key, plist_new_uid(d->arrayUid(uids)));
}

void KeyedArchiver::encodeArray(const QVariantList& values, const QString& key)
{
    if (d->closed())
        return;
    // The list passes through valueUid's list case, so strings inside it are shared with the rest
    // of the archive.
    d->set(key, plist_new_uid(d->valueUid(values, 0)));
}

void KeyedArchiver::encodeDictionary(const QVariantMap& values, const QString& key)
{
    if (d->closed())
        return;
    d->set(key, plist_new_uid(d->valueUid(values, 0)));
}

void KeyedArchiver::encodeValue(const QVariant& value, const QString& key)
{
    if (d->closed())
        return;
    d->set(key, plist_new_uid(d->valueUid(value, 0)));
}

void KeyedArchiver::encodeArchivedObject(const Codable* object, const QString& key)
{
    if (d->closed())
        return;
    // The nested archive has its own KeyedArchiver and UID space and is stored here as one data
    // entry. A failure inside it makes the bytes empty. A null object still gives a non-empty
    // archive.
    const QByteArray nested = archivedDataWithRootObject(object);
    if (nested.isEmpty()) {
        d->fail(QStringLiteral("nested archive under \"%1\" could not be made").arg(key));
        return;
    }
    encodeData(nested, key);
}

bool KeyedArchiver::hasError() const
{
    // True once any encode call has failed. encodedData() then returns empty bytes.
    return !d->error.isEmpty();
}

QString KeyedArchiver::error() const
{
    return d->error;
}

// ==================================================================== KeyedUnarchiver

struct KeyedUnarchiver::Impl {
    // A record decoded from the archive, with the class name the archive gave it.
    struct Decoded {
        // The shared record handed to every call site that refers to this entry.
        CodablePtr instance;
        // The name the archive gave, which can differ from the instance's own className().
        QString className;
    };
    // An array of records; `kinds` holds one element of each class in it, so that another
    // call site's allowed classes are checked without walking the array again.
    struct DecodedList {
        QList<CodablePtr> items;
        std::vector<Decoded> kinds;
    };

    // Owns the parsed tree. objects, top and current are borrowed pointers into it.
    PropertyList::Node root;
    // Each "$objects" entry in order, so objects[uid] is the entry for that UID.
    std::vector<plist_t> objects;
    plist_t top = nullptr;
    plist_t current = nullptr; // the dictionary keys are read from
    // One flag per entry, set while that entry is being decoded, so reaching it again is caught as
    // a cycle.
    std::vector<uint8_t> inProgress;
    // Each entry of "$objects" is decoded at most once per archive in each of the forms a
    // call site can ask for; a reference met again costs a lookup, however often the archive
    // shares it.
    std::unordered_map<uint64_t, Decoded> decoded;
    // The caches are separate because one entry can be asked for as a record, a record list, a
    // plain value or nested data, and each form decodes differently.
    std::unordered_map<uint64_t, DecodedList> decodedLists;
    std::unordered_map<uint64_t, QVariant> decodedValues;
    std::unordered_map<uint64_t, Decoded> decodedNested; // data holding an archive of its own
    std::unordered_map<uint64_t, QString> classNames;    // by the UID of the class description
    QString error;
    // Set only when open() has passed every check. The decode calls return empty values while it
    // is false.
    bool valid = false;

    void fail(const QString& message)
    {
        if (error.isEmpty())
            error = message;
    }
    bool failed() const { return !error.isEmpty(); }

    bool open(const QByteArray& data)
    {
        if (data.isEmpty())
            return fail(QStringLiteral("archive is empty")), false;
        QString why;
        root = PropertyList::parseBinary(data, &why);
        if (!root)
            return fail(why), false;
        plist_t r = root.get();
        if (plist_get_node_type(r) != PLIST_DICT)
            return fail(QStringLiteral("archive root is not a dictionary")), false;
        plist_t archiver = plist_dict_get_item(r, "$archiver");
        if (!PLIST_IS_STRING(archiver) || plist_string_val_compare(archiver, kArchiver) != 0)
            return fail(QStringLiteral("not a keyed archive (\"$archiver\")")), false;
        plist_t version = plist_dict_get_item(r, "$version");
        if (!PLIST_IS_UINT(version) || plist_uint_val_compare(version, kVersion) != 0)
            return fail(QStringLiteral("unsupported keyed archive version")), false;
        top = plist_dict_get_item(r, "$top");
        if (!PLIST_IS_DICT(top))
            return fail(QStringLiteral("keyed archive without \"$top\"")), false;
        plist_t objs = plist_dict_get_item(r, "$objects");
        if (!PLIST_IS_ARRAY(objs) || plist_array_get_size(objs) == 0)
            return fail(QStringLiteral("keyed archive without \"$objects\"")), false;
        const uint32_t n = plist_array_get_size(objs);
        // The size is checked before reserve, so a huge count allocates nothing.
        if (n > kMaxArchiveObjects)
            return fail(QStringLiteral("keyed archive holds %1 objects, more than the %2 accepted")
                            .arg(n).arg(kMaxArchiveObjects)), false;
        objects.reserve(n);
        // The count is compared after the walk, because an iteration that stops early yields fewer
        // items than the size reported.
        forEachItem(objs, [&](plist_t item) {
            objects.push_back(item);
            return true;
        });
        if (objects.size() != n)
            return fail(QStringLiteral("keyed archive \"$objects\" could not be read")), false;
        // UID 0 means null, so entry 0 must be "$null".
        if (!PLIST_IS_STRING(objects[0]) || plist_string_val_compare(objects[0], "$null") != 0)
            return fail(QStringLiteral("keyed archive without \"$null\"")), false;
        inProgress.assign(n, 0);
        // Keys are read from "$top" until a record's decode moves current into it.
        current = top;
        valid = true;
        return true;
    }

    plist_t valueFor(const QString& key) const
    {
        if (!current)
            return nullptr;
        // Escaped the same way as on writing, so "$"-prefixed record keys are found under their
        // stored form.
        return plist_dict_get_item(current, escapeKey(key).constData());
    }

    // The UID held by a node; false (and failure) for anything else or out of range. `what`
    // gives the name of the node for the error text, made only when there is one.
    template <class What>
    bool uidOf(plist_t node, uint64_t* uid, const What& what)
    {
        // `what` is a callable, so the error text is built only when a check fails.
        if (!PLIST_IS_UID(node)) {
            fail(QStringLiteral("%1 is not an object reference").arg(what()));
            return false;
        }
        uint64_t u = 0;
        plist_get_uid_val(node, &u);
        // The range check here is what lets callers index objects[u] directly.
        if (u >= objects.size()) {
            fail(QStringLiteral("%1 refers to object %2 of %3").arg(what()).arg(u).arg(objects.size()));
            return false;
        }
        *uid = u;
        return true;
    }

    // The class name of a classed object dictionary, or null when it has none (plain
    // dictionaries never appear in "$objects"); fails on a damaged "$class".
    QString classNameOf(plist_t object)
    {
        // A non-dictionary gives a null name without a failure, and the caller decides what that
        // means.
        if (!PLIST_IS_DICT(object))
            return {};
        plist_t cls = plist_dict_get_item(object, "$class");
        if (!cls) {
            fail(QStringLiteral("object without \"$class\""));
            return {};
        }
        uint64_t uid = 0;
        if (!uidOf(cls, &uid, [] { return QStringLiteral("\"$class\""); }))
            return {};
        // Cached by the UID of the class description, since many records share one.
        auto known = classNames.find(uid);
        if (known != classNames.end())
            return known->second;
        plist_t info = objects[uid];
        plist_t name = PLIST_IS_DICT(info) ? plist_dict_get_item(info, "$classname") : nullptr;
        if (!PLIST_IS_STRING(name)) {
            fail(QStringLiteral("\"$class\" is not a class description"));
            return {};
        }
        // The name must be a non-empty string. Example: a description whose "$classname" is ""
        // fails the archive.
        const QString className = PropertyList::toQString(name);
        if (className.isEmpty()) {
            fail(QStringLiteral("\"$class\" has an empty class name"));
            return {};
        }
        classNames.emplace(uid, className);
        return className;
    }

    // The elements of an "NS.objects"-style array of UIDs.
    bool uidList(plist_t object, const char* field, std::vector<uint64_t>* out)
    {
        // Any element that is not an in-range UID stops the walk, and the failure is recorded.
        plist_t refs = plist_dict_get_item(object, field);
        if (!PLIST_IS_ARRAY(refs)) {
            fail(QStringLiteral("container without \"%1\"").arg(QLatin1String(field)));
            return false;
        }
        out->reserve(plist_array_get_size(refs));
        return forEachItem(refs, [&](plist_t item) {
            uint64_t uid = 0;
            if (!uidOf(item, &uid, [] { return QStringLiteral("container element"); }))
                return false;
            out->push_back(uid);
            return true;
        });
    }

    // RAII guard around decoding one entry: it counts depth, refuses an entry already on the stack
    // and clears the flag on exit. A refused visit leaves inProgress untouched, so its destructor
    // does nothing.
    class Visit {
    public:
        Visit(Impl* impl, uint64_t uid) : m_impl(impl), m_uid(uid)
        {
            if (m_guard.tooDeep()) {
                impl->fail(QStringLiteral("archive nests too deep"));
                return;
            }
            if (impl->inProgress[uid]) {
                impl->fail(QStringLiteral("archive refers to object %1 from inside itself").arg(uid));
                return;
            }
            impl->inProgress[uid] = 1;
            m_ok = true;
        }
        ~Visit()
        {
            if (m_ok)
                m_impl->inProgress[m_uid] = 0;
        }
        bool ok() const { return m_ok; }

    private:
        DepthGuard m_guard;
        Impl* m_impl;
        uint64_t m_uid;
        bool m_ok = false;
    };

    QDateTime dateOf(plist_t object)
    {
        plist_t t = plist_dict_get_item(object, "NS.time");
        double seconds = 0;
        // Accepts real or unsigned-integer seconds. The integer is cast through int64, so a
        // negative count stored as an unsigned number comes back negative.
        if (PLIST_IS_REAL(t)) {
            plist_get_real_val(t, &seconds);
        } else if (PLIST_IS_UINT(t)) {
            uint64_t v = 0;
            plist_get_uint_val(t, &v);
            seconds = double(int64_t(v));
        } else {
            fail(QStringLiteral("date without \"NS.time\""));
            return {};
        }
        // About 3 million years either way: beyond that the value is damage, not a date.
        if (!std::isfinite(seconds) || std::fabs(seconds) > 1e14) {
            fail(QStringLiteral("date out of range"));
            return {};
        }
        // Rounded to the nearest millisecond and moved to the Unix epoch. Example: 1.5 s becomes
        // 1500 ms after epoch2001.
        const qint64 ms = qint64(std::llround(seconds * 1000.0)) + PropertyList::epoch2001 * 1000;
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    }

    // A plain value by UID: string, data, number, bool, date, array, dictionary. Containers
    // shared between places come back as shared copies of one decoded value.
    QVariant plainValue(uint64_t uid)
    {
        // UID 0 is null, and after a failure every read returns null.
        if (failed() || uid == 0)
            return {};
        // A cached value comes back as a QVariant copy, so shared containers are decoded once.
        auto done = decodedValues.find(uid);
        if (done != decodedValues.end())
            return done->second;
        Visit visit(this, uid);
        if (!visit.ok())
            return {};
        QVariant value = decodePlainValue(uid);
        if (failed())
            return {};
        // Only successful results are cached. Errors are never stored as values.
        decodedValues.emplace(uid, value);
        return value;
    }

    QVariant decodePlainValue(uint64_t uid)
    {
        plist_t object = objects[uid];
        switch (plist_get_node_type(object)) {
        case PLIST_STRING:
        case PLIST_DATA:
        case PLIST_UINT:
        case PLIST_REAL:
        case PLIST_BOOLEAN:
        case PLIST_DATE:
            // Entries that are plain property-list values convert directly without a class lookup.
            return PropertyList::toVariant(object);
        case PLIST_DICT:
            break;
        default:
            fail(QStringLiteral("object %1 is not a value").arg(uid));
            return {};
        }
        // A dictionary in "$objects" is a classed object. One without "$class" fails in
        // classNameOf.
        const QString cls = classNameOf(object);
        if (failed())
            return {};
        if (isArrayClass(cls)) {
            std::vector<uint64_t> uids;
            if (!uidList(object, "NS.objects", &uids))
                return {};
            QVariantList list;
            list.reserve(qsizetype(uids.size()));
            for (uint64_t u : uids) {
                QVariant v = plainValue(u);
                if (failed())
                    return {};
                list.append(v);
            }
            return list;
        }
        if (isDictionaryClass(cls)) {
            std::vector<uint64_t> keys, values;
            if (!uidList(object, "NS.keys", &keys) || !uidList(object, "NS.objects", &values))
                return {};
            if (keys.size() != values.size()) {
                fail(QStringLiteral("dictionary with %1 keys and %2 values").arg(keys.size()).arg(values.size()));
                return {};
            }
            QVariantMap map;
            for (size_t i = 0; i < keys.size(); ++i) {
                QVariant k = plainValue(keys[i]);
                if (failed())
                    return {};
                // A key must decode to a string. Example: a number used as a key fails the whole
                // archive.
                if (k.typeId() != QMetaType::QString) {
                    fail(QStringLiteral("dictionary key is not a string"));
                    return {};
                }
                QVariant v = plainValue(values[i]);
                if (failed())
                    return {};
                // With duplicate keys, the later value replaces the earlier one.
                map.insert(k.toString(), v);
            }
            return map;
        }
        if (cls == QLatin1String("NSDate"))
            return dateOf(object);
        if (cls == QLatin1String("NSString") || cls == QLatin1String("NSMutableString")) {
            // If "NS.string" is missing or is not a string, the code falls through to the failure
            // below.
            plist_t s = plist_dict_get_item(object, "NS.string");
            if (PLIST_IS_STRING(s))
                return PropertyList::toQString(s);
        }
        if (cls == QLatin1String("NSData") || cls == QLatin1String("NSMutableData")) {
            plist_t b = plist_dict_get_item(object, "NS.data");
            if (PLIST_IS_DATA(b))
                return PropertyList::toVariant(b);
        }
        fail(QStringLiteral("an object of class %1 where a plain value was expected").arg(cls));
        return {};
    }

    static bool allows(const QStringList& allowed, const QString& archivedName, const Codable& instance)
    {
        // The name from the archive is checked first, then every name in the instance's own
        // hierarchy. Allowing "NSObject" therefore admits any record whose hierarchy lists it.
        if (allowed.contains(archivedName))
            return true;
        for (const QString& c : instance.classHierarchy()) {
            if (allowed.contains(c))
                return true;
        }
        return false;
    }

    // The record at `uid` when its class is allowed here; `className`, when given, receives
    // the class name the archive gave it.
    CodablePtr object(uint64_t uid, const QStringList& allowed, KeyedUnarchiver* coder,
                      QString* className = nullptr)
    {
        // UID 0 is a null record and is not a failure.
        if (failed() || uid == 0)
            return nullptr;
        // A record met before is checked against this call site's classes like a new one.
        auto done = decoded.find(uid);
        if (done != decoded.end()) {
            // A record met before is checked against this call site's classes like a new one.
            if (!allows(allowed, done->second.className, *done->second.instance)) {
                fail(QStringLiteral("class %1 is not allowed here").arg(done->second.className));
                return nullptr;
            }
            if (className)
                *className = done->second.className;
            return done->second.instance;
        }
        plist_t node = objects[uid];
        // Plain entries such as strings and numbers are not records.
        if (!PLIST_IS_DICT(node)) {
            fail(QStringLiteral("object %1 is a plain value where a record was expected").arg(uid));
            return nullptr;
        }
        const QString cls = classNameOf(node);
        if (failed())
            return nullptr;
        // Taken after the class lookup and before the factory runs, so nested decodes inside
        // initWithCoder see this entry as in progress.
        Visit visit(this, uid);
        if (!visit.ok())
            return nullptr;
        Factory factory = factoryFor(cls);
        if (!factory) {
            fail(QStringLiteral("class %1 is not known").arg(cls));
            return nullptr;
        }
        CodablePtr instance = factory();
        if (!instance) {
            fail(QStringLiteral("class %1 could not be made").arg(cls));
            return nullptr;
        }
        // The allowed check comes after construction because the hierarchy is read from the
        // instance.
        if (!allows(allowed, cls, *instance)) {
            fail(QStringLiteral("class %1 is not allowed here").arg(cls));
            return nullptr;
        }
        plist_t saved = current;
        // initWithCoder reads its keys from this record's dictionary. The caller's place is
        // restored right after.
        current = node;
        const bool accepted = instance->initWithCoder(*coder);
        current = saved;
        if (failed())
            return nullptr;
        if (!accepted) {
            fail(QStringLiteral("class %1 refused its archive").arg(cls));
            return nullptr;
        }
        // Cached only after initWithCoder succeeds, so a reference back to this record from inside
        // its own decode fails as a cycle instead of meeting a half-built instance.
        decoded.emplace(uid, Decoded{instance, cls});
        if (className)
            *className = cls;
        return instance;
    }

    QList<CodablePtr> objectList(uint64_t uid, const QStringList& allowed, KeyedUnarchiver* coder)
    {
        // A null or failed list is empty. Null elements inside a list stay in it as null pointers.
        if (failed() || uid == 0)
            return {};
        auto done = decodedLists.find(uid);
        if (done != decodedLists.end()) {
            // A cached list is checked through one element of each class, not every element.
            for (const Decoded& kind : done->second.kinds) {
                if (!allows(allowed, kind.className, *kind.instance)) {
                    fail(QStringLiteral("class %1 is not allowed here").arg(kind.className));
                    return {};
                }
            }
            return done->second.items;
        }
        Visit visit(this, uid);
        if (!visit.ok())
            return {};
        plist_t node = objects[uid];
        // classNameOf gives a null name for a non-dictionary, and isArrayClass then refuses it.
        const QString cls = classNameOf(node);
        if (failed())
            return {};
        if (!isArrayClass(cls)) {
            fail(QStringLiteral("object %1 is not an array").arg(uid));
            return {};
        }
        std::vector<uint64_t> uids;
        if (!uidList(node, "NS.objects", &uids))
            return {};
        DecodedList list;
        list.items.reserve(qsizetype(uids.size()));
        for (uint64_t u : uids) {
            QString itemClass;
            // Each element goes through object(), so elements shared with other places are the
            // same instances.
            CodablePtr item = object(u, allowed, coder, &itemClass);
            if (failed())
                return {};
            list.items.append(item);
            // Few kinds: each needs a class registered with the unarchiver.
            if (item && std::none_of(list.kinds.begin(), list.kinds.end(),
                                     [&](const Decoded& k) { return k.className == itemClass; }))
                list.kinds.push_back(Decoded{item, itemClass});
        }
        // Returns the items as stored in the cache.
        return decodedLists.emplace(uid, std::move(list)).first->second.items;
    }

    // The root of an archive nested as data at `uid` (its bytes `nested`), decoded once
    // however many records refer to the same data.
    CodablePtr nestedObject(uint64_t uid, const QByteArray& nested, const QStringList& allowed, const QString& key)
    {
        auto done = decodedNested.find(uid);
        if (done == decodedNested.end()) {
            // The inner unarchiver has its own caches and UIDs, but it shares the thread's depth
            // count.
            KeyedUnarchiver inner(nested);
            Decoded root;
            uint64_t rootUid = 0;
            // rootUid fails for an invalid inner archive, and the hasError check below reports
            // that.
            if (inner.d->rootUid(&rootUid)) {
                inner.d->current = inner.d->top;
                root.instance = inner.d->object(rootUid, allowed, &inner, &root.className);
            }
            if (inner.hasError()) {
                fail(QStringLiteral("nested archive under \"%1\": %2").arg(key, inner.error()));
                return nullptr;
            }
            // A root that decoded to null is cached as well, so the same data is not parsed again.
            done = decodedNested.emplace(uid, std::move(root)).first;
        }
        const Decoded& root = done->second;
        // The allowed classes are checked again on every call, because each call site may allow
        // different ones.
        if (root.instance && !allows(allowed, root.className, *root.instance)) {
            fail(QStringLiteral("nested archive under \"%1\": class %2 is not allowed here").arg(key, root.className));
            return nullptr;
        }
        return root.instance;
    }

    bool rootUid(uint64_t* uid)
    {
        if (failed() || !valid)
            return false;
        // The key "root" does not start with "$", so its escaped form is the same.
        plist_t node = plist_dict_get_item(top, "root");
        if (!node) {
            fail(QStringLiteral("keyed archive without a root object"));
            return false;
        }
        return uidOf(node, uid, [] { return QStringLiteral("root"); });
    }

    // The UID under a key of the current object; 0 when the key is absent.
    uint64_t uidFor(const QString& key)
    {
        // A missing key gives 0 without a failure, so each decoder returns its empty default for
        // an absent key.
        if (failed() || !valid)
            return 0;
        plist_t node = valueFor(key);
        if (!node)
            return 0;
        uint64_t uid = 0;
        if (!uidOf(node, &uid, [&] { return QStringLiteral("value under \"%1\"").arg(key); }))
            return 0;
        return uid;
    }

    // A scalar under a key; null when absent, failure when it is not a number or bool.
    plist_t scalarFor(const QString& key)
    {
        if (failed() || !valid)
            return nullptr;
        plist_t node = valueFor(key);
        if (!node)
            return nullptr;
        const plist_type type = plist_get_node_type(node);
        // Only unsigned, real and bool nodes count as scalars. A UID here means an object was
        // stored under a number key.
        if (type != PLIST_UINT && type != PLIST_REAL && type != PLIST_BOOLEAN) {
            fail(QStringLiteral("value under \"%1\" is not a number").arg(key));
            return nullptr;
        }
        return node;
    }
};

void KeyedUnarchiver::registerClass(const QString& name, Factory factory)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // An empty factory removes the name, and registering a name again replaces its factory.
    if (factory)
        r.factories.insert(name, std::move(factory));
    else
        r.factories.remove(name);
}

bool KeyedUnarchiver::isClassRegistered(const QString& name)
{
    return bool(factoryFor(name));
}

CodablePtr KeyedUnarchiver::unarchiveObject(const QByteArray& data, const QStringList& allowedClasses, QString* error)
{
    KeyedUnarchiver unarchiver(data);
    CodablePtr root = unarchiver.decodeRootObject(allowedClasses);
    if (unarchiver.hasError()) {
        qCWarning(lcKeyedArchive) << "unarchive failed:" << unarchiver.error();
        // The error is logged and handed back. On success it is cleared, so a reused error string
        // does not go stale.
        if (error)
            *error = unarchiver.error();
        return nullptr;
    }
    if (error)
        error->clear();
    return root;
}

QList<CodablePtr> KeyedUnarchiver::unarchiveObjects(const QByteArray& data, const QStringList& allowedClasses,
                                                    bool* ok, QString* error)
{
    KeyedUnarchiver unarchiver(data);
    QList<CodablePtr> list = unarchiver.decodeRootObjects(allowedClasses);
    const bool good = !unarchiver.hasError();
    if (!good)
        qCWarning(lcKeyedArchive) << "unarchive failed:" << unarchiver.error();
    // ok and error are set on both paths, and the list is discarded on failure.
    if (ok)
        *ok = good;
    if (error)
        *error = unarchiver.error();
    return good ? list : QList<CodablePtr>();
}

QVariant KeyedUnarchiver::unarchiveValue(const QByteArray& data, bool* ok, QString* error)
{
    KeyedUnarchiver unarchiver(data);
    QVariant value = unarchiver.decodeRootValue();
    const bool good = !unarchiver.hasError();
    if (!good)
        qCWarning(lcKeyedArchive) << "unarchive failed:" << unarchiver.error();
    if (ok)
        *ok = good;
    if (error)
        *error = unarchiver.error();
    // A failed decode returns an invalid QVariant, even if part of the value was read.
    return good ? value : QVariant();
}

namespace {
QByteArray readArchiveFile(const QString& path, QString* error)
{
    QFile file(path);
    // Errors come back through *error. The caller checks it rather than the data.
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("archive file cannot be read: %1").arg(file.errorString());
        return {};
    }
    // The size is checked before readAll, so an oversized file is never loaded.
    if (file.size() > PropertyList::maxSize) {
        *error = QStringLiteral("archive file too large");
        return {};
    }
    QByteArray data = file.readAll();
    // An empty file sets an error, but the empty data still comes back.
    if (data.isEmpty())
        *error = QStringLiteral("archive file is empty");
    return data;
}
} // namespace

CodablePtr KeyedUnarchiver::unarchiveObjectWithFile(const QString& path, const QStringList& allowedClasses, QString* error)
{
    QString why;
    const QByteArray data = readArchiveFile(path, &why);
    // A non-empty reason means the file could not be used, so decoding is skipped.
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        return nullptr;
    }
    return unarchiveObject(data, allowedClasses, error);
}

QVariant KeyedUnarchiver::unarchiveValueWithFile(const QString& path, bool* ok, QString* error)
{
    QString why;
    const QByteArray data = readArchiveFile(path, &why);
    if (!why.isEmpty()) {
        if (ok)
            *ok = false;
        if (error)
            *error = why;
        return {};
    }
    return unarchiveValue(data, ok, error);
}

KeyedUnarchiver::KeyedUnarchiver(const QByteArray& data) : d(std::make_unique<Impl>())
{
    // Any failure stays in the error, and isValid() reports whether open() succeeded.
    d->open(data);
}

KeyedUnarchiver::~KeyedUnarchiver() = default;

bool KeyedUnarchiver::isValid() const
{
    return d->valid;
}

bool KeyedUnarchiver::hasError() const
{
    return d->failed();
}

QString KeyedUnarchiver::error() const
{
    return d->error;
}

void KeyedUnarchiver::failWithError(const QString& message)
{
    // For initWithCoder to report its own failure. An empty message becomes "decoding failed", so
    // the failure is not lost.
    d->fail(message.isEmpty() ? QStringLiteral("decoding failed") : message);
}

CodablePtr KeyedUnarchiver::decodeRootObject(const QStringList& allowedClasses)
{
    uint64_t uid = 0;
    if (!d->rootUid(&uid))
        return nullptr;
    // Resets the key context to "$top" before decoding the root.
    d->current = d->top;
    return d->object(uid, allowedClasses, this);
}

QList<CodablePtr> KeyedUnarchiver::decodeRootObjects(const QStringList& allowedClasses)
{
    uint64_t uid = 0;
    if (!d->rootUid(&uid))
        return {};
    d->current = d->top;
    return d->objectList(uid, allowedClasses, this);
}

QVariant KeyedUnarchiver::decodeRootValue()
{
    uint64_t uid = 0;
    if (!d->rootUid(&uid))
        return {};
    // Plain values do not read keys, so current is left as it is.
    return d->plainValue(uid);
}

bool KeyedUnarchiver::containsValueForKey(const QString& key) const
{
    // Reads from the current dictionary: "$top" at first, or the record whose initWithCoder is
    // running.
    return d->valid && d->valueFor(key) != nullptr;
}

CodablePtr KeyedUnarchiver::decodeObject(const QString& key, const QStringList& allowedClasses)
{
    return d->object(d->uidFor(key), allowedClasses, this);
}

QString KeyedUnarchiver::decodeString(const QString& key)
{
    const uint64_t uid = d->uidFor(key);
    if (uid == 0)
        return {};
    QVariant v = d->plainValue(uid); // a string entry or the "NSString" object form
    if (!d->failed() && v.typeId() != QMetaType::QString)
        d->fail(QStringLiteral("value under \"%1\" is not a string").arg(key));
    return d->failed() ? QString() : v.toString();
}

QByteArray KeyedUnarchiver::decodeData(const QString& key)
{
    const uint64_t uid = d->uidFor(key);
    if (uid == 0)
        return {};
    QVariant v = d->plainValue(uid);
    if (!d->failed() && v.typeId() != QMetaType::QByteArray)
        d->fail(QStringLiteral("value under \"%1\" is not data").arg(key));
    return d->failed() ? QByteArray() : v.toByteArray();
}

QDateTime KeyedUnarchiver::decodeDate(const QString& key)
{
    const uint64_t uid = d->uidFor(key);
    if (uid == 0)
        return {};
    QVariant v = d->plainValue(uid);
    if (!d->failed() && v.typeId() != QMetaType::QDateTime)
        d->fail(QStringLiteral("value under \"%1\" is not a date").arg(key));
    return d->failed() ? QDateTime() : v.toDateTime();
}

int64_t KeyedUnarchiver::decodeInt64(const QString& key)
{
    plist_t node = d->scalarFor(key);
    if (!node)
        return 0;
    switch (plist_get_node_type(node)) {
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        // The unsigned node is cast back to signed, which undoes the cast in encodeInt64.
        return int64_t(v);
    }
    case PLIST_BOOLEAN:
        return plist_bool_val_is_true(node) ? 1 : 0;
    default: {
        double v = 0;
        plist_get_real_val(node, &v);
        // Reals outside the int64 range fail. Reals inside it are truncated toward zero: 2.7 gives
        // 2 and -2.7 gives -2.
        if (!std::isfinite(v) || v >= 9.2233720368547758e18 || v < -9.2233720368547758e18) {
            d->fail(QStringLiteral("value under \"%1\" is out of the integer range").arg(key));
            return 0;
        }
        return int64_t(v);
    }
    }
}

int32_t KeyedUnarchiver::decodeInt32(const QString& key)
{
    const int64_t v = decodeInt64(key);
    // Example: a stored 3000000000 fails here, while an absent key gives 0 with no failure.
    if (v < INT32_MIN || v > INT32_MAX) {
        d->fail(QStringLiteral("value under \"%1\" does not fit 32 bits").arg(key));
        return 0;
    }
    return int32_t(v);
}

bool KeyedUnarchiver::decodeBool(const QString& key)
{
    plist_t node = d->scalarFor(key);
    if (!node)
        return false;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN:
        return plist_bool_val_is_true(node);
    case PLIST_UINT:
        // Any non-zero number reads as true.
        return plist_uint_val_compare(node, 0) != 0;
    default: {
        double v = 0;
        plist_get_real_val(node, &v);
        return v != 0.0;
    }
    }
}

double KeyedUnarchiver::decodeDouble(const QString& key)
{
    plist_t node = d->scalarFor(key);
    if (!node)
        return 0;
    switch (plist_get_node_type(node)) {
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return v;
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        // Cast through int64 so negative integers stored by encodeInt64 come back negative.
        return double(int64_t(v));
    }
    default:
        return plist_bool_val_is_true(node) ? 1.0 : 0.0;
    }
}

float KeyedUnarchiver::decodeFloat(const QString& key)
{
    // Narrowed from double. Values beyond the float range follow the usual conversion.
    return float(decodeDouble(key));
}

QList<CodablePtr> KeyedUnarchiver::decodeObjects(const QString& key, const QStringList& allowedClasses)
{
    // An absent key gives UID 0 and so an empty list without a failure.
    return d->objectList(d->uidFor(key), allowedClasses, this);
}

QVariantList KeyedUnarchiver::decodeArray(const QString& key)
{
    const uint64_t uid = d->uidFor(key);
    if (uid == 0)
        return {};
    QVariant v = d->plainValue(uid);
    // Accepts an array entry only. A dictionary or scalar under the key fails.
    if (!d->failed() && v.typeId() != QMetaType::QVariantList)
        d->fail(QStringLiteral("value under \"%1\" is not an array").arg(key));
    return d->failed() ? QVariantList() : v.toList();
}

QVariantMap KeyedUnarchiver::decodeDictionary(const QString& key)
{
    const uint64_t uid = d->uidFor(key);
    if (uid == 0)
        return {};
    QVariant v = d->plainValue(uid);
    if (!d->failed() && v.typeId() != QMetaType::QVariantMap)
        d->fail(QStringLiteral("value under \"%1\" is not a dictionary").arg(key));
    return d->failed() ? QVariantMap() : v.toMap();
}

QVariant KeyedUnarchiver::decodeValue(const QString& key)
{
    if (!d->valid || d->failed())
        return {};
    plist_t node = d->valueFor(key);
    if (!node)
        return {};
    // Numbers and bools written inline by encodeInt32 and the like are returned directly, without
    // a UID lookup.
    if (!PLIST_IS_UID(node)) {
        // A number or bool stored inline by encodeInt32 and the like.
        const plist_type type = plist_get_node_type(node);
        if (type == PLIST_UINT || type == PLIST_REAL || type == PLIST_BOOLEAN)
            return PropertyList::toVariant(node);
    }
    // Anything else must be a UID. uidFor fails on other node types.
    return d->plainValue(d->uidFor(key));
}

CodablePtr KeyedUnarchiver::decodeArchivedObject(const QString& key, const QStringList& allowedClasses)
{
    // The UID is read before the data because it is the cache key for the nested archive.
    const uint64_t uid = d->uidFor(key);
    const QByteArray nested = decodeData(key);
    // An absent or empty data value gives null without a failure.
    if (d->failed() || nested.isEmpty())
        return nullptr;
    return d->nestedObject(uid, nested, allowedClasses, key);
}

} // namespace platform
