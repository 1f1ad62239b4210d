#pragma once
// A connected-detector list in memory for tests: installed as the shared store while the
// returned object is held; records every save.

#include "DeviceModule/ConnectedDetectorStore.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

namespace qbtest {

class FakeConnectedDetectorStore : public ConnectedDetectorStore {
public:
    static std::shared_ptr<FakeConnectedDetectorStore> install()
    {
        auto store = std::make_shared<FakeConnectedDetectorStore>();
        ConnectedDetectorStore::setShared(store);
        return store;
    }

    void SaveDetectorInfo(const std::shared_ptr<::SaveDetectorInfo>& info, const QString& sn) override
    {
        if (!info || sn.isEmpty())
            return;
        saves << Save{sn, info};
        records.insert(sn.toUpper(), info);
    }
    std::shared_ptr<::SaveDetectorInfo> GetSavedDetectorWithSN(const QString& sn) override
    {
        ++lookups;
        return records.value(sn.toUpper());
    }

    struct Save {
        QString sn;
        std::shared_ptr<::SaveDetectorInfo> info;
    };
    QList<Save> saves;
    QHash<QString, std::shared_ptr<::SaveDetectorInfo>> records; // by upper-case serial
    int lookups = 0;
};

} // namespace qbtest
