/*
 * Base screen for moving a device list. loadView builds a bar with cancel and select-all buttons,
 * a table and a bottom action button. viewDidLoad puts the table into editing mode with multiple
 * selection, so each row toggles a check circle. Rows come from m_datasourceArray, and section
 * headers from m_sectionKinds; subclasses fill both. The table's select and deselect callbacks,
 * and the select-all button, keep m_selectedDevIDs in step with the table. updateActionButtonState
 * then derives the action button's enabled state and the select-all title from that list's size
 * compared with TotalDeviceCount.
 */
#include "setup/DeviceListTransferView.h"

#include "setup/SettingsScreenKit.h"
#include "setup/SetupScreenKit.h"

#include "core/QNColorHelper.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIScreen.h"

#include <QPainter>

using namespace platform;

namespace {

// Side of the check circle, also used to place the labels to its right.
constexpr double kCheckSize = 22;
// Height kept free under the table for the action button.
constexpr double kBottomBarHeight = 64;

const QString kSelectAll = QStringLiteral("全 选");
const QString kDeselectAll = QStringLiteral("取消全选");

// The selection mark at the start of a row: a ring, filled with a tick while selected.
class CheckCircle : public UIView {
public:
    // The circle takes no touches, so a touch on it reaches the cell and toggles the row.
    explicit CheckCircle(const QRectF& frame) : UIView(frame) { setUserInteractionEnabled(false); }
    bool checked = false;

protected:
    void drawRect(QPainter& painter, const QRectF&) override
    {
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by 1 on each side so the 1.5-wide ring stroke is not clipped at the view edge; a
        // 22 square gives a 20 ring.
        const QRectF ring = bounds().adjusted(1, 1, -1, -1);
        if (checked) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(SettingsScreenKit::barColour());
            painter.drawEllipse(ring);
            QPen tick(Qt::white, 2);
            tick.setCapStyle(Qt::RoundCap);
            painter.setPen(tick);
            const double w = ring.width();
            // Tick points are fractions of the ring width; with w = 20 the first point is 5 right
            // and 10.4 down from the ring's corner.
            painter.drawPolyline(QPolygonF({ring.topLeft() + QPointF(w * 0.25, w * 0.52),
                                            ring.topLeft() + QPointF(w * 0.43, w * 0.70),
                                            ring.topLeft() + QPointF(w * 0.76, w * 0.34)}));
        } else {
            painter.setPen(QPen(UIColor::colorWithHex(0xc3c8d0), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(ring);
        }
    }
};

} // namespace

// ---- cell ---------------------------------------------------------------------------------------

DeviceListTransferCell::DeviceListTransferCell(const QString& reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier)
{
    // The check circle shows selection, so the default row highlight is switched off.
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    auto* area = new UIView();
    contentView()->addSubview(area);
    m_cellContentView = area;

    auto* check = new CheckCircle(QRectF(0, 0, kCheckSize, kCheckSize));
    area->addSubview(check);
    m_check = check;

    auto* name = new UILabel();
    name->setFont(UIFont::systemFontOfSize(16));
    name->setTextColor(UIColor::colorWithHex(0x3c3c3c));
    area->addSubview(name);
    m_nameLabel = name;

    auto* sn = new UILabel();
    sn->setFont(UIFont::systemFontOfSize(13));
    sn->setTextColor(UIColor::colorWithHex(0x8a8f99));
    area->addSubview(sn);
    m_snLabel = sn;
}

bool DeviceListTransferCell::showsChecked() const
{
    // The cast holds because the constructor always stores a CheckCircle in m_check.
    return static_cast<const CheckCircle*>(m_check.data())->checked;
}

void DeviceListTransferCell::setSelected(bool selected, bool animated)
{
    // The base class records the state first; the circle then copies it and redraws.
    UITableViewCell::setSelected(selected, animated);
    auto* check = static_cast<CheckCircle*>(m_check.data());
    check->checked = selected;
    check->setNeedsDisplay();
}

void DeviceListTransferCell::layoutSubviews()
{
    UITableViewCell::layoutSubviews();
    const QRectF area = contentView()->bounds();
    m_cellContentView->setFrame(area);
    // Centred vertically: with a 60-high area the circle sits at y = 19.
    m_check->setFrame(QRectF(15, (area.height() - kCheckSize) / 2, kCheckSize, kCheckSize));
    // Labels start at x = 52: a 15 margin, the 22 circle and 15 of space.
    const double left = 15 + kCheckSize + 15;
    // Name from y 9 to 31 and serial from 33 to 51, both ending 15 before the right edge.
    m_nameLabel->setFrame(QRectF(left, 9, area.width() - left - 15, 22));
    m_snLabel->setFrame(QRectF(left, 33, area.width() - left - 15, 18));
}

// ---- screen -------------------------------------------------------------------------------------

QString DeviceListTransferView::headerTextForSection(int64_t section, const QList<int64_t>& sectionKinds)
{
    const QString ventilation = QStringLiteral("青禾新风系统");
    const QString purifier = QStringLiteral("青禾空气净化器");
    // With two sections the order is fixed: ventilation first, whatever m_sectionKinds holds.
    if (sectionKinds.size() == 2)
        return section == 0 ? ventilation : purifier;
    if (sectionKinds.size() == 1) {
        if (sectionKinds.first() == VentilationClass)
            return ventilation;
        if (sectionKinds.first() == PurifierClass)
            return purifier;
    }
    // Zero or more than two sections, or one section of another kind, fall back to a numbered
    // header.
    return QStringLiteral("Section %1").arg(section);
}

DeviceListTransferView::DeviceListTransferView() = default;

DeviceListTransferView::~DeviceListTransferView()
{
    // The table is detached from this object as its data source and delegate, so it holds no
    // pointers to the destroyed screen.
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

void DeviceListTransferView::loadView()
{
    auto* root = new UIView(UIScreen::bounds());
    root->setBackgroundColor(UIColor::colorWithHex(0xf2f4f7));
    setView(root);
    const double w = root->frameWidth();
    const double h = root->frameHeight();
    const double top = SetupScreenKit::topBarHeight();

    UILabel* title = nullptr;
    UIButton* back = nullptr;
    UIView* bar = SetupScreenKit::addTopBar(root, &title, &back);
    // The back button is taken off the bar; the cancel button placed below closes the screen
    // instead.
    back->removeFromSuperview();
    setPageTitleLabel(title);

    const double barTop = UINavigationBar::statusBarHeight();
    auto makeBarButton = [&](const QRectF& frame) {
        auto* button = new UIButton(frame);
        button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        button->setTitleColor(UIColor::colorWithWhite(1.0, 0.5), UIControlStateHighlighted);
        button->titleLabel()->setFont(UIFont::systemFontOfSize(16));
        bar->addSubview(button);
        return button;
    };
    m_cancelButton = makeBarButton(QRectF(4, barTop, 70, UINavigationBar::kBarHeight));
    // Right-aligned with a 4 margin; on a 375-wide screen it spans x 281 to 371.
    m_selectAllButton = makeBarButton(QRectF(w - 94, barTop, 90, UINavigationBar::kBarHeight));

    // The table fills the space between the top bar and the bottom bar.
    auto* table = new UITableView(QRectF(0, top, w, h - top - kBottomBarHeight));
    table->setBackgroundColor(UIColor::whiteColor());
    root->addSubview(table);
    m_table = table;

    // The action button sits 10 below the top of the bottom bar, with 20 margins on each side.
    m_actionButton = SettingsScreenKit::makeActionButton(QRectF(20, h - kBottomBarHeight + 10, w - 40, 44));
    root->addSubview(m_actionButton);
}

void DeviceListTransferView::viewDidLoad()
{
    VXDBaseViewController::viewDidLoad();
    PageTitleLabel()->setText(screenTitle());
    m_cancelButton->setTitle(QStringLiteral("取消"), UIControlStateNormal);
    m_selectAllButton->setTitle(kSelectAll, UIControlStateNormal);
    m_selectAllButton->setTitle(kSelectAll, UIControlStateHighlighted);
    m_actionButton->setTitle(actionTitle(), UIControlStateNormal);
    // Disabled until a row is selected; updateActionButtonState enables it afterwards.
    m_actionButton->setEnabled(false);

    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->setAllowsSelectionDuringEditing(true);
    m_table->setAllowsMultipleSelectionDuringEditing(true);
    // Editing mode combined with multiple selection during editing lets each row toggle its own
    // selection.
    m_table->setEditing(true, false);

    m_cancelButton->addTarget([this](UIControl* s) { OnCancelButtonClicked(s); }, UIControlEventTouchUpInside, this);
    m_selectAllButton->addTarget([this](UIControl* s) { OnSelectAllButtonClicked(s); }, UIControlEventTouchUpInside, this);
    m_actionButton->addTarget([this](UIControl*) { actionButtonClicked(); }, UIControlEventTouchUpInside, this);
}

void DeviceListTransferView::OnCancelButtonClicked(UIControl*)
{
    dismissViewControllerAnimated(true);
}

void DeviceListTransferView::OnSelectAllButtonClicked(UIControl*)
{
    // Deselect path: the selection list is cleared at once, and each row is then deselected in the
    // table without animation.
    if (m_isSelectedAllDevice) {
        m_selectedDevIDs.clear();
        for (int64_t s = 0; s < m_datasourceArray.size(); ++s)
            for (int64_t r = 0; r < m_datasourceArray[s].size(); ++r)
                m_table->deselectRowAtIndexPath(NSIndexPath(s, r), false);
    } else {
        for (int64_t s = 0; s < m_datasourceArray.size(); ++s) {
            for (int64_t r = 0; r < m_datasourceArray[s].size(); ++r) {
                m_table->selectRowAtIndexPath(NSIndexPath(s, r), false, UITableViewScrollPosition::None);
                // Each row is selected in the table and added to the list; select skips records
                // already present.
                select(m_datasourceArray[s][r]);
            }
        }
    }
    // Recomputes the button state and title from the new list in both paths.
    updateActionButtonState();
}

void DeviceListTransferView::updateActionButtonState()
{
    const bool any = !m_selectedDevIDs.isEmpty();
    m_actionButton->setEnabled(any);
    // All-selected means the counts are equal, e.g. 3 of 3; with no devices at all, 0 equals 0 and
    // the title shows kDeselectAll.
    m_isSelectedAllDevice = m_selectedDevIDs.size() == TotalDeviceCount();
    const QString title = m_isSelectedAllDevice ? kDeselectAll : kSelectAll;
    m_selectAllButton->setTitle(title, UIControlStateNormal);
    m_selectAllButton->setTitle(title, UIControlStateHighlighted);
}

void DeviceListTransferView::select(const std::shared_ptr<VXDevID>& record)
{
    // Null records, e.g. from an out-of-range index, and duplicates are ignored, so the list holds
    // each record once.
    if (record && !m_selectedDevIDs.contains(record))
        m_selectedDevIDs.append(record);
}

void DeviceListTransferView::deselect(const std::shared_ptr<VXDevID>& record)
{
    // Removes every entry equal to this pointer; a record not in the list leaves it unchanged.
    m_selectedDevIDs.removeAll(record);
}

DeviceListTransferView::DevIDList DeviceListTransferView::selectedInTableOrder() const
{
    DevIDList ordered;
    // The order follows the table, not the order of taps; the loop runs once per row and checks
    // membership in the selection list.
    for (const DevIDList& section : m_datasourceArray)
        for (const auto& record : section)
            if (m_selectedDevIDs.contains(record))
                ordered.append(record);
    return ordered;
}

int64_t DeviceListTransferView::numberOfSectionsInTableView(UITableView*)
{
    return m_datasourceArray.size();
}

int64_t DeviceListTransferView::tableViewNumberOfRowsInSection(UITableView*, int64_t section)
{
    // value returns an empty list for an out-of-range section, which gives 0 rows instead of a
    // failure.
    return m_datasourceArray.value(section).size();
}

double DeviceListTransferView::tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath&)
{
    return DeviceListTransferCell::RowHeight;
}

double DeviceListTransferView::tableViewHeightForHeaderInSection(UITableView*, int64_t)
{
    return HeaderHeight;
}

UIView* DeviceListTransferView::tableViewViewForHeaderInSection(UITableView* tableView, int64_t section)
{
    // A new header view is built on each call, as wide as the table.
    auto* header = new UIView(QRectF(0, 0, tableView->frameWidth(), HeaderHeight));
    header->setBackgroundColor(QNColorHelper::colorFromHexRGB(QStringLiteral("0xF1F2F2")));
    auto* label = new UILabel(QRectF(20, 4, 320, 20));
    label->setFont(UIFont::boldSystemFontOfSize(13));
    label->setTextColor(QNColorHelper::colorFromHexRGB(QStringLiteral("0xA1A2A2")));
    label->setText(headerTextForSection(section, m_sectionKinds));
    header->addSubview(label);
    return header;
}

void DeviceListTransferView::tableViewDidSelectRowAtIndexPath(UITableView*, const NSIndexPath& indexPath)
{
    // Both value calls tolerate a bad index and yield a null record, which select ignores.
    select(m_datasourceArray.value(indexPath.section).value(indexPath.row));
    updateActionButtonState();
}

void DeviceListTransferView::tableViewDidDeselectRowAtIndexPath(UITableView*, const NSIndexPath& indexPath)
{
    deselect(m_datasourceArray.value(indexPath.section).value(indexPath.row));
    // A deselect also refreshes the select-all title, so it turns back from kDeselectAll once any
    // row is cleared.
    updateActionButtonState();
}
