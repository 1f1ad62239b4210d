#pragma once
// What the city list screen shows and searches, made ready off the main thread so that the
// screen never waits for it: the city database's letter groups (VXCityList) and, for each
// city, the pinyin initials of its name (as the name's own pinyin reads it), which a search
// by initials compares against.
//
// The first request starts one load on a worker; every request is answered on the main queue
// once the index is ready (never inside the call, also when it is ready already). A load that
// finds no city database answers none, and the next request tries again. Once made, the
// index is immutable and lives for the process. Requests and answers: main thread.

#include "weather/CityWoeID.h"
#include "weather/VXCityList.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class CityListSearchIndex {
public:
    struct Entry {
        CityWoeIDPtr city;
        // The lower-case initials of the city's name; empty for a name without Chinese.
        QString initials;
    };

    std::shared_ptr<const CityWoeIDGroups> groups;
    // Every city, letters in order and cities in database order within a letter.
    QList<Entry> entries;

    using Ready = std::function<void(std::shared_ptr<const CityListSearchIndex>)>;

    // The index when it is ready, none otherwise; never loads and never waits.
    static std::shared_ptr<const CityListSearchIndex> loaded();
    // Hands the index (or none) to `ready` on the main queue once it is ready.
    static void whenReady(Ready ready);

    // Builds an index of the groups (on any thread); none for none.
    static std::shared_ptr<const CityListSearchIndex> build(const std::shared_ptr<const CityWoeIDGroups>& groups);
};
