#pragma once
// The list of dust detectors found over Bluetooth: one row per detector with its name and
// whether it is connected, a message line ("no detector connected", or which one is), and a
// pull-to-refresh that asks the delegate to rescan. The delegate (the drawer list) creates
// it with the registry's detector list, presents it, refills it after a rescan through
// setVXDDList and refreshTablelist, and dismisses it on backOfVXDDListView.
//
// The registry keeps no detector list of nodes, so in this application the list stays empty;
// the rows are complete for a caller that hands it VXDDListNode rows. Main thread.

#include "setup/VXDDListCell.h"

#include "camera/DustVirCameraView.h"
#include "core/VXDBaseViewController.h"

#include "platform/ui/UILabel.h"
#include "platform/ui/UIRefreshControl.h"
#include "platform/ui/UITableView.h"

#include <QList>
#include <QPointer>

#include <memory>

class VXDDListViewController;

// Implemented by the drawer list. Both operations are optional (the defaults do nothing).
class VXDDListViewDelegate {
public:
    virtual ~VXDDListViewDelegate() = default;
    // The user leaves the list: dismiss it.
    virtual void backOfVXDDListView() {}
    // The list asks for a rescan; hand it the new list later (setVXDDList, refreshTablelist).
    virtual void VXDDListNeedRefreshInView(const std::shared_ptr<VXDDListViewController>& list) {}
};

class VXDDListViewController : public VXDBaseViewController,
                               public platform::UITableViewDataSource,
                               public platform::UITableViewDelegate,
                               public dustViewPageDelegate {
    Q_OBJECT

public:
    static constexpr const char* NibName = "VXDDListViewController";

    VXDDListViewController();
    ~VXDDListViewController() override;

    // ---- the rows ------------------------------------------------------------------------
    QList<VXDDListNodePtr> VXDDList() const { return mDetectorListArray; }
    // Takes the list (an empty one too) unless its first element is not a node (a null one
    // included): then the previous list stays. The table reloads either way.
    void setVXDDList(const QList<VXDDListNodePtr>& list);
    // A list of anything else: only an empty one is taken (its first element is no node).
    template <class T>
    void setVXDDList(const QList<std::shared_ptr<T>>& list)
    {
        if (list.isEmpty())
            setVXDDList(QList<VXDDListNodePtr>());
        else
            reloadKeepingList();
    }
    // Reloads the table and ends the pull-to-refresh.
    void refreshTablelist();

    std::shared_ptr<VXDDListViewDelegate> delegate() const { return m_delegate; }
    void setDelegate(const std::shared_ptr<VXDDListViewDelegate>& delegate) { m_delegate = delegate; }

    // ---- actions -------------------------------------------------------------------------
    void OnBackButtonClicked(platform::UIControl* sender);
    void OnRefreshBtnClicked(platform::UIControl* sender);
    // The index is not used.
    void BackToSuperViewWithClickedIndex(int64_t index);
    // Ends that header's refreshing.
    void doneWithView(platform::UIRefreshControl* header);

    // The detector dust screen the list would keep while it shows one; the list opens none.
    // When it asks to close (backOfDustCameraView), the list dismisses it and lets it go.
    std::shared_ptr<DustVirCameraView> dustviewPage() const { return m_dustviewPage; }
    void setDustviewPage(const std::shared_ptr<DustVirCameraView>& page) { m_dustviewPage = page; }
    void backOfDustCameraView() override;

    // ---- outlets -------------------------------------------------------------------------
    platform::UITableView* DetectorListTable() const { return m_table.data(); }
    platform::UILabel* MessageLabel() const { return m_messageLabel.data(); }
    platform::UIRefreshControl* header() const { return m_header.data(); }
    platform::UIButton* backButton() const { return m_backButton.data(); }

    // ---- life cycle ----------------------------------------------------------------------
    void loadView() override;
    void viewDidLoad() override;

    // ---- table ---------------------------------------------------------------------------
    int64_t numberOfSectionsInTableView(platform::UITableView* tableView) override;
    int64_t tableViewNumberOfRowsInSection(platform::UITableView* tableView, int64_t section) override;
    platform::UITableViewCell* tableViewCellForRowAtIndexPath(platform::UITableView* tableView,
                                                              const platform::NSIndexPath& indexPath) override;
    double tableViewHeightForRowAtIndexPath(platform::UITableView* tableView, const platform::NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(platform::UITableView* tableView, const platform::NSIndexPath& indexPath) override;

private:
    std::shared_ptr<VXDDListViewController> self();
    void reloadKeepingList();
    void askForRescan();

    QList<VXDDListNodePtr> mDetectorListArray;
    std::shared_ptr<VXDDListViewDelegate> m_delegate;
    std::shared_ptr<DustVirCameraView> m_dustviewPage;
    QPointer<platform::UITableView> m_table;
    QPointer<platform::UILabel> m_messageLabel;
    QPointer<platform::UIRefreshControl> m_header;
    QPointer<platform::UIButton> m_backButton;
};
