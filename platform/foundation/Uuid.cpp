/*
 * Produces a fresh random UUID as braceless upper-case text.
 */
#include "platform/foundation/Uuid.h"

#include <QUuid>

namespace platform {

QString Uuid::newString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace platform
