/*
 * Plays a system sound through the installed player; with no player it rings the bell and ignores
 * the sound ID.
 */
#include "platform/ui/AudioServices.h"

#include <QApplication>

namespace platform {

namespace {

std::function<void(uint32_t)>& player()
{
    static std::function<void(uint32_t)> p;
    return p;
}

} // namespace

void AudioServices::playSystemSound(uint32_t soundID)
{
    if (player())
        player()(soundID);
    else
        QApplication::beep();
}

void AudioServices::setPlayer(std::function<void(uint32_t)> p)
{
    player() = std::move(p);
}

} // namespace platform
