/*
 * Fills a ventilation row with its unit's name through the shared device-row base. It hands
 * detail-button releases, with the kept unit, to the delegate while that delegate still exists.
 */
#include "screens/ventilationListTableViewCell.h"

using namespace platform;

ventilationListTableViewCell::ventilationListTableViewCell() : LeftListDeviceRowCell(QString::fromLatin1(kReuseIdentifier)) {}

void ventilationListTableViewCell::setDevice(const VXAirVentilationerPtr& device)
{
    if (!device)
        return;
    mDevice = device;
    showName(device->Name());
}

void ventilationListTableViewCell::detailButtonReleased(UIButton* button)
{
    if (const auto d = delegate())
        d->onDetailBtnClickedForVentilation(button, mDevice);
}
