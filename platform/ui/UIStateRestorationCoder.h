#pragma once
// The coder of state restoration: what a screen saves to come back as it was, as plain values
// and references to screens under keys. Screens are kept as they are (the platform refers to
// them by restoration identifier), so a coder lives only as long as the process. Main thread.

#include <QHash>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>

namespace platform {

class UIViewController;

class UIStateRestorationCoder {
public:
    void encodeObject(const std::shared_ptr<UIViewController>& controller, const QString& key);
    void encodeInteger(int64_t value, const QString& key);
    void encodeValue(const QVariant& value, const QString& key);

    // Null when nothing (or no screen) was saved under the key.
    std::shared_ptr<UIViewController> decodeObjectForKey(const QString& key) const;
    // 0 when nothing was saved under the key.
    int64_t decodeIntegerForKey(const QString& key) const;
    QVariant decodeValueForKey(const QString& key) const;
    bool containsValueForKey(const QString& key) const;

private:
    QHash<QString, std::shared_ptr<UIViewController>> m_controllers;
    QHash<QString, QVariant> m_values;
};

} // namespace platform
