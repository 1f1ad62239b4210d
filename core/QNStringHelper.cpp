/*
 * Forwards each hex and ASCII conversion unchanged to VextoraSystem, passing the buffer, length,
 * size and text through as given. Any check on the length, the size or the text is left to
 * VextoraSystem.
 */
#include "core/QNStringHelper.h"

#include "core/VextoraSystem.h"

QString QNStringHelper::translatHexStringFromCharArray(const void* buffer, uint32_t length)
{
    return VextoraSystem::translatHexStringFromCharArray(buffer, length);
}

void QNStringHelper::translatHexString(const QString& text, void* buffer, uint32_t size)
{
    VextoraSystem::translatHexString(text, buffer, size);
}

QString QNStringHelper::translatASCIIStringFromCharArray(const void* buffer, uint32_t length)
{
    return VextoraSystem::translatASCIIStringFromCharArray(buffer, length);
}

void QNStringHelper::translatASCIIString(const QString& text, void* buffer, uint32_t size)
{
    VextoraSystem::translatASCIIString(text, buffer, size);
}
