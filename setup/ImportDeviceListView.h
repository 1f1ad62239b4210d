#pragma once
// Imports devices from the clipboard text that the export screen writes: a JSON array of
// objects with the text members "SN", "ID", "Name" and "Password". The kind of each device
// comes from its serial number alone; the screen lists ventilation units first, then
// purifiers, all selected, marks those already followed, and on import follows each selected
// device on the server (stopping at the first that fails), merges its name with a followed
// entry of the same serial, keeps the Bluetooth password this phone set for a followed device
// when the list carries only the default one, adds it to the user's list and reports how
// many were imported.
//
// The clipboard is outside input: what becomes a device is DeviceListClipboardFormat's rule.
//
// The main screen makes it, hands it the clipboard text (setImportDeviceListString, before
// presenting; -1 means nothing usable) and itself as the content view to refresh after an
// import. Main thread.

#include "setup/DeviceListTransferView.h"

#include <memory>

// What the import screen asks of the main screen once an import has been acknowledged.
class ImportDeviceListSuperContentView {
public:
    virtual ~ImportDeviceListSuperContentView() = default;
    // Passed on to the main screen's own delegate (the drawer list) when it has one that
    // answers it: the drawer selects and shows the added devices.
    virtual void OnNewDeviceIDAddInApp() = 0;
    // Redraws the main screen from the followed lists.
    virtual void RefreshView() = 0;
};

class ImportDeviceListCell : public DeviceListTransferCell {
    Q_OBJECT

public:
    static constexpr const char* ReuseIdentifier = "ImportDeviceTableCell";
    static ImportDeviceListCell* loadFromNib() { return new ImportDeviceListCell(); }
    ImportDeviceListCell() : DeviceListTransferCell(QString::fromLatin1(ReuseIdentifier)) {}
};

class ImportDeviceListView : public DeviceListTransferView {
    Q_OBJECT

public:
    static constexpr const char* NibName = "ImportDeviceListView";

    ImportDeviceListView();

    // 0 when the text names at least one usable purifier or ventilation unit, else -1.
    int setImportDeviceListString(const QString& text);

    std::shared_ptr<ImportDeviceListSuperContentView> superContentView() const { return m_superContentView.lock(); }
    void setSuperContentView(const std::weak_ptr<ImportDeviceListSuperContentView>& view) { m_superContentView = view; }

    int64_t VentilationDeviceCount() const { return m_ventilationCount; }
    int64_t PurifierDeviceCount() const { return m_purifierCount; }
    int64_t TotalDeviceCount() const override { return m_ventilationCount + m_purifierCount; }
    bool debug_isFirstLoadList() const { return m_firstLoad; }

    // The followed entry of the kind with the same id and serial (ignoring case), if any.
    static std::shared_ptr<VXDevID> followedEntryLike(const std::shared_ptr<VXDevID>& record, int64_t typeClass);

    void OnImportButtonClicked(platform::UIControl* sender);
    platform::UIButton* ImportButton() const { return actionButton(); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    platform::UITableViewCell* tableViewCellForRowAtIndexPath(platform::UITableView* tableView,
                                                              const platform::NSIndexPath& indexPath) override;

protected:
    QString screenTitle() const override;
    QString actionTitle() const override;
    void actionButtonClicked() override { OnImportButtonClicked(actionButton()); }

private:
    std::shared_ptr<ImportDeviceListView> self();
    void showResult(bool failed, int imported);

    std::weak_ptr<ImportDeviceListSuperContentView> m_superContentView;
    int64_t m_ventilationCount = 0;
    int64_t m_purifierCount = 0;
    bool m_firstLoad = false;
};
