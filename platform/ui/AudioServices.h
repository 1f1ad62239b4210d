#pragma once
// System sounds. The desktop has no sound table: every system sound is the desktop's bell
// (QApplication::beep). Tests install a player to hear which sounds were asked for.
// Main thread.

#include <cstdint>
#include <functional>

namespace platform {

class AudioServices {
public:
    AudioServices() = delete;

    // The system's alert sound (1007 on the phone) and the like.
    static void playSystemSound(uint32_t soundID);
    // Replaces the player (an empty function restores the bell).
    static void setPlayer(std::function<void(uint32_t soundID)> player);
};

} // namespace platform
