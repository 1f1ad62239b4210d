#pragma once
// Keyed archives: the platform's archive format, a binary property list
//   { "$archiver": "NSKeyedArchiver", "$version": 100000,
//     "$top": { "root": UID }, "$objects": [ "$null", ... ] }
// in which objects refer to each other by UID and each archived object is a dictionary with
// "$class" -> { "$classname", "$classes" }. Strings, data and numbers are plain entries of
// "$objects"; arrays are "NSArray" with "NS.objects", dictionaries "NSDictionary" with
// "NS.keys"/"NS.objects", dates "NSDate" with "NS.time" (seconds since 2001-01-01 UTC).
//
// Archives cross process boundaries (the watch reads them from a shared folder), so decoding
// takes the class names its call site accepts and refuses every other class. Bad input of any
// kind (truncated, wrong types, UID cycles, out-of-range UIDs) ends in a clean failure: a
// null result and an error text, never a crash. An object referred to from many places is
// decoded once, so reading takes time in proportion to the archive's size; archives of more
// than a million objects, or nesting records and containers more than 128 deep, are refused.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

namespace platform {

class KeyedArchiver;
class KeyedUnarchiver;

// A record that can be written into and read from a keyed archive.
class Codable {
public:
    virtual ~Codable();
    // The class name stored in the archive ("$classname"), the system's own name ("VXDevID").
    virtual QString className() const = 0;
    // "$classes": the class and its bases, most derived first. Defaults to {className(), "NSObject"}.
    virtual QStringList classHierarchy() const;
    virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
    // Reads the fields on top of a freshly made object; false refuses the archive.
    virtual bool initWithCoder(KeyedUnarchiver& coder) = 0;
};

using CodablePtr = std::shared_ptr<Codable>;

class KeyedArchiver {
public:
    KeyedArchiver();
    ~KeyedArchiver();
    KeyedArchiver(const KeyedArchiver&) = delete;
    KeyedArchiver& operator=(const KeyedArchiver&) = delete;

    // ---- whole archives -------------------------------------------------------------
    // A complete archive of the object; a null root gives the archive of none.
    static QByteArray archivedDataWithRootObject(const Codable* root);
    template <class T>
    static QByteArray archivedDataWithRootObject(const std::shared_ptr<T>& root)
    {
        return archivedDataWithRootObject(static_cast<const Codable*>(root.get()));
    }
    // An archive whose root is an array ("NSArray") of the objects (null elements as "$null").
    static QByteArray archivedDataWithRootObjects(const QList<CodablePtr>& roots);
    template <class T>
    static QByteArray archivedDataWithRootObjects(const QList<std::shared_ptr<T>>& roots)
    {
        return archivedDataWithRootObjects(toCodables(roots));
    }
    // An archive whose root is a plain property-list value: string, data, number, bool, date,
    // or a list / map of those (an array of nested archives, for example). A null QVariant
    // gives the archive of none.
    static QByteArray archivedDataWithRootValue(const QVariant& root);

    // Archives written to disk: the file is replaced atomically and gets mode 0600 (a
    // missing parent folder is created). False when the archive or the file could not be
    // made; the old file is then left as it was.
    static bool writeArchiveFile(const QByteArray& archive, const QString& path);
    static bool archiveRootObjectToFile(const Codable* root, const QString& path);
    static bool archiveRootValueToFile(const QVariant& root, const QString& path);

    // ---- values under keys of the object being encoded ----------------------------------
    // Objects: a null pointer writes "$null". An object given by shared pointer is stored
    // once however often it is encoded into the archive (the archiver holds it until done).
    void encodeObject(const Codable* object, const QString& key);
    template <class T>
    void encodeObject(const std::shared_ptr<T>& object, const QString& key)
    {
        encodeSharedObject(std::static_pointer_cast<const Codable>(object), key);
    }
    void encodeString(const QString& value, const QString& key);  // null -> "$null"
    void encodeData(const QByteArray& value, const QString& key); // null -> "$null"
    void encodeDate(const QDateTime& value, const QString& key);  // invalid -> "$null"
    void encodeInt32(int32_t value, const QString& key);
    void encodeInt64(int64_t value, const QString& key);
    void encodeInteger(int64_t value, const QString& key) { encodeInt64(value, key); }
    void encodeBool(bool value, const QString& key);
    void encodeDouble(double value, const QString& key);
    void encodeFloat(float value, const QString& key);
    // An array ("NSArray") of objects.
    void encodeObjects(const QList<CodablePtr>& objects, const QString& key);
    template <class T>
    void encodeObjects(const QList<std::shared_ptr<T>>& objects, const QString& key)
    {
        encodeObjects(toCodables(objects), key);
    }
    // Plain property-list values: an array ("NSArray") or a dictionary ("NSDictionary")
    // of strings, data, numbers, bools, dates and nested lists / maps.
    void encodeArray(const QVariantList& values, const QString& key);
    void encodeDictionary(const QVariantMap& values, const QString& key);
    // Any plain value (as above, or a single string / data / number / date); null -> "$null".
    void encodeValue(const QVariant& value, const QString& key);
    // A nested record: data holding a complete archive of its own (of none for null).
    void encodeArchivedObject(const Codable* object, const QString& key);
    template <class T>
    void encodeArchivedObject(const std::shared_ptr<T>& object, const QString& key)
    {
        encodeArchivedObject(static_cast<const Codable*>(object.get()), key);
    }

    // Finishes the archive (keys encoded on the archiver itself go into "$top") and returns
    // it; empty after an error. Encoding after this has no effect.
    QByteArray encodedData();

    // True when a value could not be encoded (an unsupported QVariant type); the archive
    // is then not produced.
    bool hasError() const;
    QString error() const;

    template <class T>
    static QList<CodablePtr> toCodables(const QList<std::shared_ptr<T>>& list)
    {
        static_assert(std::is_base_of_v<Codable, T>, "elements must be Codable");
        QList<CodablePtr> out;
        out.reserve(list.size());
        for (const auto& item : list)
            out.append(std::const_pointer_cast<Codable>(std::static_pointer_cast<const Codable>(item)));
        return out;
    }

private:
    void encodeSharedObject(const std::shared_ptr<const Codable>& object, const QString& key);

    struct Impl;
    std::unique_ptr<Impl> d;
};

class KeyedUnarchiver {
public:
    using Factory = std::function<CodablePtr()>;

    // Makes a class decodable under its archive name. Records register themselves once
    // (a static initialiser or first use); registering a name again replaces the factory.
    static void registerClass(const QString& name, Factory factory);
    template <class T>
    static bool registerClass(const QString& name)
    {
        registerClass(name, [] { return std::static_pointer_cast<Codable>(std::make_shared<T>()); });
        return true;
    }
    static bool isClassRegistered(const QString& name);

    // ---- whole archives -------------------------------------------------------------
    // The root object when it is of an allowed class (or a subclass of one, by its
    // "$classes"); null for the archive of none, for a refused class and for bad data
    // (then `error` tells why).
    static CodablePtr unarchiveObject(const QByteArray& data, const QStringList& allowedClasses,
                                      QString* error = nullptr);
    template <class T>
    static std::shared_ptr<T> unarchive(const QByteArray& data, const QStringList& allowedClasses,
                                        QString* error = nullptr)
    {
        CodablePtr object = unarchiveObject(data, allowedClasses, error);
        auto typed = std::dynamic_pointer_cast<T>(object);
        if (object && !typed && error)
            *error = QStringLiteral("root object is not of the expected type");
        return typed;
    }
    // A root array of objects of allowed classes. `ok` is false for bad data or a refused
    // class (the list is then empty); null elements come back as null pointers.
    static QList<CodablePtr> unarchiveObjects(const QByteArray& data, const QStringList& allowedClasses,
                                              bool* ok = nullptr, QString* error = nullptr);
    template <class T>
    static QList<std::shared_ptr<T>> unarchiveList(const QByteArray& data, const QStringList& allowedClasses,
                                                   bool* ok = nullptr, QString* error = nullptr)
    {
        bool decoded = false;
        QList<CodablePtr> objects = unarchiveObjects(data, allowedClasses, &decoded, error);
        QList<std::shared_ptr<T>> out;
        out.reserve(objects.size());
        for (const auto& object : objects) {
            auto typed = std::dynamic_pointer_cast<T>(object);
            if (object && !typed) {
                if (error)
                    *error = QStringLiteral("array element is not of the expected type");
                decoded = false;
                out.clear();
                break;
            }
            out.append(typed);
        }
        if (ok)
            *ok = decoded;
        return out;
    }
    // A root plain value (string, data, number, date, list, map); an invalid QVariant for
    // the archive of none or bad data (`ok` tells them apart).
    static QVariant unarchiveValue(const QByteArray& data, bool* ok = nullptr, QString* error = nullptr);

    // The same, read from a file (a missing, unreadable or oversized file fails cleanly).
    static CodablePtr unarchiveObjectWithFile(const QString& path, const QStringList& allowedClasses,
                                              QString* error = nullptr);
    static QVariant unarchiveValueWithFile(const QString& path, bool* ok = nullptr, QString* error = nullptr);

    // ---- an unarchiver over one archive ---------------------------------------------------
    // Reads the container; check isValid(). Used directly by the static helpers above.
    explicit KeyedUnarchiver(const QByteArray& data);
    ~KeyedUnarchiver();
    KeyedUnarchiver(const KeyedUnarchiver&) = delete;
    KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

    bool isValid() const;      // the container was read
    bool hasError() const;     // anything went wrong so far (container or a decode)
    QString error() const;     // the first error
    // Records a decode failure; the whole unarchive then fails. Records call it from
    // initWithCoder when a value they need is unusable.
    void failWithError(const QString& message);

    // The root as an object / a list of objects / a plain value (see the static helpers).
    CodablePtr decodeRootObject(const QStringList& allowedClasses);
    QList<CodablePtr> decodeRootObjects(const QStringList& allowedClasses);
    QVariant decodeRootValue();

    // ---- values under keys of the object being decoded ----------------------------------
    // Missing keys read as 0 / NO / null without error; a value of the wrong kind under a
    // key reads the same but fails the unarchive.
    bool containsValueForKey(const QString& key) const;
    CodablePtr decodeObject(const QString& key, const QStringList& allowedClasses);
    template <class T>
    std::shared_ptr<T> decodeObject(const QString& key, const QStringList& allowedClasses)
    {
        CodablePtr object = decodeObject(key, allowedClasses);
        auto typed = std::dynamic_pointer_cast<T>(object);
        if (object && !typed)
            failWithError(QStringLiteral("object under \"%1\" is not of the expected type").arg(key));
        return typed;
    }
    QString decodeString(const QString& key);
    QByteArray decodeData(const QString& key);
    QDateTime decodeDate(const QString& key); // UTC; invalid when absent
    int32_t decodeInt32(const QString& key);
    int64_t decodeInt64(const QString& key);
    int64_t decodeInteger(const QString& key) { return decodeInt64(key); }
    bool decodeBool(const QString& key);
    double decodeDouble(const QString& key);
    float decodeFloat(const QString& key);
    QList<CodablePtr> decodeObjects(const QString& key, const QStringList& allowedClasses);
    template <class T>
    QList<std::shared_ptr<T>> decodeObjects(const QString& key, const QStringList& allowedClasses)
    {
        QList<CodablePtr> objects = decodeObjects(key, allowedClasses);
        QList<std::shared_ptr<T>> out;
        out.reserve(objects.size());
        for (const auto& object : objects) {
            auto typed = std::dynamic_pointer_cast<T>(object);
            if (object && !typed) {
                failWithError(QStringLiteral("element under \"%1\" is not of the expected type").arg(key));
                return {};
            }
            out.append(typed);
        }
        return out;
    }
    QVariantList decodeArray(const QString& key);
    QVariantMap decodeDictionary(const QString& key);
    // Any plain value: QString, QByteArray, qint64, double, bool, QDateTime, QVariantList,
    // QVariantMap; an invalid QVariant for a missing key or "$null".
    QVariant decodeValue(const QString& key);
    // A nested record stored as data holding an archive of its own. Absent, empty data and
    // the archive of none give null without error; a bad or refused nested archive fails
    // this unarchive too.
    CodablePtr decodeArchivedObject(const QString& key, const QStringList& allowedClasses);
    template <class T>
    std::shared_ptr<T> decodeArchivedObject(const QString& key, const QStringList& allowedClasses)
    {
        CodablePtr object = decodeArchivedObject(key, allowedClasses);
        auto typed = std::dynamic_pointer_cast<T>(object);
        if (object && !typed)
            failWithError(QStringLiteral("archive under \"%1\" is not of the expected type").arg(key));
        return typed;
    }

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform
