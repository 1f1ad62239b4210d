#pragma once
// A row of the drawer list's city table: the followed city's name, shrunk to fit its label when
// long, and the selection mark the drawer list shows while the city's page is on the main
// screen. Main thread; owned by its table.

#include "weather/CityInfo.h"

#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIView.h"

#include <QPointer>

class LeftCityListViewCell : public platform::UITableViewCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "CityCell";

    LeftCityListViewCell();

    const CityInfoPtr& city() const { return mCity; }
    // Keeps the city (none included) and shows it.
    void setCity(const CityInfoPtr& city);
    // Shows the kept city's name; nothing without a city.
    void ReloadCellView();

    platform::UILabel* deviceNameLabel() const { return m_deviceNameLabel.data(); }
    platform::UIView* selectedFlagView() const { return m_selectedFlagView.data(); }

private:
    CityInfoPtr mCity;
    QPointer<platform::UILabel> m_deviceNameLabel;
    QPointer<platform::UIView> m_selectedFlagView;
};
