/*
 * Fills a purifier row through LeftListDeviceRowCell's showName. It forwards detail-button
 * releases, with the kept purifier, to the delegate if that still exists.
 */
#include "screens/deviceListTableViewCell.h"

using namespace platform;

deviceListTableViewCell::deviceListTableViewCell() : LeftListDeviceRowCell(QString::fromLatin1(kReuseIdentifier)) {}

void deviceListTableViewCell::setDevice(const VXSuperCleanerPtr& device)
{
    if (!device)
        return;
    mDevice = device;
    showName(device->Name());
}

void deviceListTableViewCell::detailButtonReleased(UIButton* button)
{
    if (const auto d = delegate())
        d->onDetailBtnClickedForDevice(button, mDevice);
}
