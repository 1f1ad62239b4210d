#pragma once
// What the device-list export and import screens share: a table of devices in up to two
// sections (ventilation units first, then purifiers) under grey section headers, every row
// selectable (the table stays in editing mode and a row shows a check circle), a select-all
// button that turns into "deselect all" once every row is selected, and an action button
// (export or import) enabled while anything is selected. Subclasses supply the rows and the
// action. Main thread.

#include "setup/DeviceListClipboardFormat.h"

#include "core/VXDBaseViewController.h"
#include "DeviceModule/VXDevID.h"

#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

// A row of a transfer list: the device's name over its serial, and a check circle that is
// filled while the row is selected.
class DeviceListTransferCell : public platform::UITableViewCell {
    Q_OBJECT

public:
    static constexpr double RowHeight = 60;

    explicit DeviceListTransferCell(const QString& reuseIdentifier);

    platform::UILabel* DeviceNameLabel() const { return m_nameLabel.data(); }
    platform::UILabel* DeviceSNLabel() const { return m_snLabel.data(); }
    platform::UIView* CellContentView() const { return m_cellContentView.data(); }
    // Whether the check circle shows the row as selected.
    bool showsChecked() const;

    void setSelected(bool selected, bool animated) override;
    void layoutSubviews() override;

private:
    QPointer<platform::UIView> m_cellContentView;
    QPointer<platform::UILabel> m_nameLabel;
    QPointer<platform::UILabel> m_snLabel;
    QPointer<platform::UIView> m_check;
};

class DeviceListTransferView : public VXDBaseViewController,
                               public platform::UITableViewDataSource,
                               public platform::UITableViewDelegate {
    Q_OBJECT

public:
    using DevIDList = QList<std::shared_ptr<VXDevID>>;

    // The kinds of a section, by product type class.
    static constexpr int64_t PurifierClass = DeviceListClipboardFormat::PurifierClass;
    static constexpr int64_t VentilationClass = DeviceListClipboardFormat::VentilationClass;
    static constexpr double HeaderHeight = 30;

    // The header text of a section: with two sections the first is the ventilation units;
    // with one, the kind it holds.
    static QString headerTextForSection(int64_t section, const QList<int64_t>& sectionKinds);

    ~DeviceListTransferView() override;

    // ---- state ---------------------------------------------------------------------------
    const QList<DevIDList>& datasourceArray() const { return m_datasourceArray; }
    const DevIDList& selectedDevIDs() const { return m_selectedDevIDs; }
    bool isSelectedAllDevice() const { return m_isSelectedAllDevice; }
    virtual int64_t TotalDeviceCount() const = 0;

    // ---- actions -------------------------------------------------------------------------
    void OnCancelButtonClicked(platform::UIControl* sender);
    void OnSelectAllButtonClicked(platform::UIControl* sender);
    void updateActionButtonState();

    // ---- outlets -------------------------------------------------------------------------
    platform::UIButton* CancelButton() const { return m_cancelButton.data(); }
    platform::UIButton* SelectAllButton() const { return m_selectAllButton.data(); }
    platform::UITableView* DeviceListTable() const { return m_table.data(); }

    // ---- life cycle and table ------------------------------------------------------------
    void loadView() override;
    void viewDidLoad() override;

    int64_t numberOfSectionsInTableView(platform::UITableView* tableView) override;
    int64_t tableViewNumberOfRowsInSection(platform::UITableView* tableView, int64_t section) override;
    double tableViewHeightForRowAtIndexPath(platform::UITableView* tableView, const platform::NSIndexPath& indexPath) override;
    double tableViewHeightForHeaderInSection(platform::UITableView* tableView, int64_t section) override;
    platform::UIView* tableViewViewForHeaderInSection(platform::UITableView* tableView, int64_t section) override;
    void tableViewDidSelectRowAtIndexPath(platform::UITableView* tableView, const platform::NSIndexPath& indexPath) override;
    void tableViewDidDeselectRowAtIndexPath(platform::UITableView* tableView, const platform::NSIndexPath& indexPath) override;

protected:
    DeviceListTransferView();

    // The screen's title and its action button's title.
    virtual QString screenTitle() const = 0;
    virtual QString actionTitle() const = 0;
    virtual void actionButtonClicked() = 0;
    platform::UIButton* actionButton() const { return m_actionButton.data(); }

    // The selected records in table order (sections, then rows).
    DevIDList selectedInTableOrder() const;

    QList<DevIDList> m_datasourceArray;
    // The kind (product type class) of each section.
    QList<int64_t> m_sectionKinds;
    DevIDList m_selectedDevIDs;
    bool m_isSelectedAllDevice = false;

private:
    void select(const std::shared_ptr<VXDevID>& record);
    void deselect(const std::shared_ptr<VXDevID>& record);

    QPointer<platform::UIButton> m_cancelButton;
    QPointer<platform::UIButton> m_selectAllButton;
    QPointer<platform::UIButton> m_actionButton;
    QPointer<platform::UITableView> m_table;
};
