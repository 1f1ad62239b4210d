/*
 * Builds a drawer-list city row from the shared row helpers and fills its name label from the kept
 * city; setCity stores the city, then redraws.
 */
#include "screens/LeftCityListViewCell.h"

#include "screens/LeftListCellKit.h"

using namespace platform;

LeftCityListViewCell::LeftCityListViewCell()
    : UITableViewCell(UITableViewCellStyle::Default, QString::fromLatin1(kReuseIdentifier))
{
    leftlistcell::prepareRow(this);
    m_selectedFlagView = leftlistcell::addSelectedFlagView(this);
    m_deviceNameLabel = leftlistcell::addNameLabel(this, 256, true);
}

void LeftCityListViewCell::setCity(const CityInfoPtr& city)
{
    mCity = city;
    ReloadCellView();
}

void LeftCityListViewCell::ReloadCellView()
{
    if (!mCity)
        return;
    // Shrink-to-fit is switched on at each reload, before the text is set, so long names fit the
    // label.
    m_deviceNameLabel->setAdjustsFontSizeToFitWidth(true);
    m_deviceNameLabel->setText(mCity->Name());
}
