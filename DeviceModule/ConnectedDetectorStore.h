#pragma once
// The user's connected-detector list as the detector model and the detector's Bluetooth link
// see it. The user lists store (registry) implements it and installs itself at start-up;
// until then `shared()` is none and saving or looking up a detector does nothing.
// Main thread only.

#include "DeviceModule/SaveDetectorInfo.h"

#include <QString>

#include <memory>

class ConnectedDetectorStore {
public:
    virtual ~ConnectedDetectorStore() = default;

    // Stores one detector's record under its serial, keeping the others; nothing when
    // either argument is missing.
    virtual void SaveDetectorInfo(const std::shared_ptr<::SaveDetectorInfo>& info, const QString& sn) = 0;
    // The stored record under that serial, or none.
    virtual std::shared_ptr<::SaveDetectorInfo> GetSavedDetectorWithSN(const QString& sn) = 0;

    // The installed store, or none before the user lists store exists.
    static std::shared_ptr<ConnectedDetectorStore> shared() { return instance().lock(); }
    // The user lists store installs itself; it lives for the process.
    static void setShared(const std::shared_ptr<ConnectedDetectorStore>& store) { instance() = store; }

private:
    static std::weak_ptr<ConnectedDetectorStore>& instance()
    {
        static std::weak_ptr<ConnectedDetectorStore> store;
        return store;
    }
};
