#pragma once
// One row of the notice list: the notice's type icon, title, text and age, a red dot while it
// is unread, and (while the list is in edit mode) a round selection mark at the left. A left
// swipe reveals its delete button (the list decides when that is allowed). Texts from the
// notice service are shown as plain text.
//
// Main thread; owned by its table.

#include "registry/RemoteMessage.h"

#include "platform/ui/SWTableViewCell.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

class NoticeListCell : public platform::SWTableViewCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "NoticeListCell";
    static constexpr double kRowHeight = 74;
    static constexpr double kSelectionMarkWidth = 38;
    // Unread dot.
    static constexpr const char* kBadgeColour = "0xe62c01ff";
    static constexpr double kBadgeSize = 8;

    NoticeListCell();
    ~NoticeListCell() override;

    RemoteMessagePtr message() const { return m_message; }
    // Shows the notice (nothing for none).
    void setMessage(const RemoteMessagePtr& message);

    // "刚刚", "%ld分钟前", "%ld小时前 HH:mm", "%ld天前 MM/dd HH:mm" or "yyyy/MM/dd HH:mm" by the
    // minutes between the date and now; "" without a date.
    static QString changeDateValueToHumanReadable(const QDateTime& date);
    // The icon of a notice type: device and city warnings and all-clears, or the general one.
    static QString imageNameForMessageType(int32_t type);
    static platform::UIImage imageForMessageType(int32_t type);

    void showBadgeOnMessageButton();
    void removeBadgeOnMessageButton();
    platform::UIView* notReadMsgBadgeView() const { return m_badge.data(); }

    platform::UIImageView* HeaderImageView() const { return m_icon.data(); }
    platform::UILabel* NoticeTitleLabel() const { return m_title.data(); }
    platform::UILabel* NoticeMsgLabel() const { return m_text.data(); }
    platform::UILabel* publishDateLabel() const { return m_date.data(); }
    // The selection mark shown in edit mode.
    platform::UIView* selectionMark() const { return m_mark.data(); }

    using platform::SWTableViewCell::setSelected;
    void setSelected(bool selected, bool animated) override;
    void setEditing(bool editing, bool animated) override;
    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    void layoutContent();

    RemoteMessagePtr m_message;
    QPointer<platform::UIImageView> m_icon;
    QPointer<platform::UILabel> m_title;
    QPointer<platform::UILabel> m_text;
    QPointer<platform::UILabel> m_date;
    QPointer<platform::UIView> m_badge;
    QPointer<platform::UIView> m_mark;
};
