#pragma once
// One dust detector of the detector list (VXDDListNode) and the row that shows it
// (VXDDListCell): the detector's name, and while it is connected a flag and the "connected"
// text. The list screen owns its nodes; a cell shows one and is owned by its table. Main
// thread.

#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIView.h"

#include <QPointer>
#include <QString>

#include <memory>

class VXDDListNode {
public:
    QString detectorName() const { return m_detectorName; }
    void setDetectorName(const QString& name) { m_detectorName = name; }
    QString detectorSN() const { return m_detectorSN; }
    void setDetectorSN(const QString& sn) { m_detectorSN = sn; }
    bool isConnected() const { return m_isConnected; }
    void setIsConnected(bool connected) { m_isConnected = connected; }

private:
    QString m_detectorName;
    QString m_detectorSN;
    bool m_isConnected = false;
};

using VXDDListNodePtr = std::shared_ptr<VXDDListNode>;

// What a detector row may tell its owner; the row itself never calls it.
class VXDDListCellDelegate {
public:
    virtual ~VXDDListCellDelegate() = default;
};

class VXDDListCell : public platform::UITableViewCell {
    Q_OBJECT

public:
    static constexpr const char* ReuseIdentifier = "DetectorNodeCell";
    static constexpr double RowHeight = 56;

    // The row as its layout file makes it.
    static VXDDListCell* loadFromNib();
    VXDDListCell();

    VXDDListNodePtr detectorNode() const { return mNode; }
    // A null node is ignored; otherwise the row shows it.
    void setDetectorNode(const VXDDListNodePtr& node);

    VXDDListCellDelegate* delegate() const { return m_delegate; }
    void setDelegate(VXDDListCellDelegate* delegate) { m_delegate = delegate; }

    platform::UILabel* detectorNameLabel() const { return m_detectorNameLabel.data(); }
    platform::UIView* selectedFlagView() const { return m_selectedFlagView.data(); }
    platform::UILabel* connectFlagLabel() const { return m_connectFlagLabel.data(); }

    void layoutSubviews() override;

private:
    VXDDListNodePtr mNode;
    VXDDListCellDelegate* m_delegate = nullptr;
    QPointer<platform::UILabel> m_detectorNameLabel;
    QPointer<platform::UIView> m_selectedFlagView;
    QPointer<platform::UILabel> m_connectFlagLabel;
};
