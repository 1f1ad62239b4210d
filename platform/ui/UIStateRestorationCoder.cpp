/*
 * Stores restoration state in two tables keyed by string: one holds screen references and the
 * other plain values. Encoding under a key removes it from the other table, so a key holds one
 * kind at a time, and containsValueForKey checks both.
 */
#include "platform/ui/UIStateRestorationCoder.h"

#include "platform/ui/UIViewController.h"

namespace platform {

void UIStateRestorationCoder::encodeObject(const std::shared_ptr<UIViewController>& controller, const QString& key)
{
    // A null controller leaves nothing at all under the key.
    m_values.remove(key);
    if (controller)
        m_controllers.insert(key, controller);
    else
        m_controllers.remove(key);
}

void UIStateRestorationCoder::encodeInteger(int64_t value, const QString& key)
{
    encodeValue(QVariant::fromValue<qlonglong>(value), key);
}

void UIStateRestorationCoder::encodeValue(const QVariant& value, const QString& key)
{
    m_controllers.remove(key);
    m_values.insert(key, value);
}

std::shared_ptr<UIViewController> UIStateRestorationCoder::decodeObjectForKey(const QString& key) const
{
    return m_controllers.value(key);
}

int64_t UIStateRestorationCoder::decodeIntegerForKey(const QString& key) const
{
    // An empty QVariant converts to 0.
    return m_values.value(key).toLongLong();
}

QVariant UIStateRestorationCoder::decodeValueForKey(const QString& key) const
{
    return m_values.value(key);
}

bool UIStateRestorationCoder::containsValueForKey(const QString& key) const
{
    return m_controllers.contains(key) || m_values.contains(key);
}

} // namespace platform
