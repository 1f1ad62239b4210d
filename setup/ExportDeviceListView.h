#pragma once
// Exports followed devices to the clipboard: lists the followed ventilation units and
// purifiers, and writes the selected ones as one compact JSON array of objects with the four
// text members "SN", "ID", "Name" and "Password" (a field the record lacks is written as "").
// The clipboard also carries the hint "x-kde-passwordManagerHint" = "secret", so that
// clipboard managers do not keep the Bluetooth passwords in their history.
//
// The main screen makes and presents it when something is followed (else it shows its own
// alert); with nothing to list the screen dismisses itself. Main thread.

#include "setup/DeviceListTransferView.h"

#include <QByteArray>

class ExportDeviceListCell : public DeviceListTransferCell {
    Q_OBJECT

public:
    static constexpr const char* ReuseIdentifier = "ExportDeviceTableCell";
    static ExportDeviceListCell* loadFromNib() { return new ExportDeviceListCell(); }
    ExportDeviceListCell() : DeviceListTransferCell(QString::fromLatin1(ReuseIdentifier)) {}
};

class ExportDeviceListView : public DeviceListTransferView {
    Q_OBJECT

public:
    static constexpr const char* NibName = "ExportDeviceListView";
    static constexpr const char* PasswordManagerHintType = "x-kde-passwordManagerHint";

    ExportDeviceListView();

    int64_t TotalDeviceCount() const override { return m_totalDeviceCount; }

    // The clipboard text of the records, in their order; null when it cannot be made.
    static QString clipboardTextForDevices(const DevIDList& records);

    void OnExportButtonClicked(platform::UIControl* sender);
    platform::UIButton* ExportButton() const { return actionButton(); }

    void viewDidLoad() override;
    platform::UITableViewCell* tableViewCellForRowAtIndexPath(platform::UITableView* tableView,
                                                              const platform::NSIndexPath& indexPath) override;

protected:
    QString screenTitle() const override;
    QString actionTitle() const override;
    void actionButtonClicked() override { OnExportButtonClicked(actionButton()); }

private:
    std::shared_ptr<ExportDeviceListView> self();

    int64_t m_totalDeviceCount = 0;
};
