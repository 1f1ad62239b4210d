#pragma once
// Device checks that change behaviour: only the iPhone X does (the base screens' taller
// layout).

class QNDevicePlatform {
public:
    // True for the machine identifiers iPhone10,3 and iPhone10,6 only.
    static bool isDevice_iPhoneX();
};
