#pragma once
// The view a table shows for a section title: a label on a light band (plain tables) or grey
// text above the group (grouped tables).

#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

namespace platform {

class UITableViewHeaderFooterView : public UIView {
    Q_OBJECT

public:
    explicit UITableViewHeaderFooterView(const QString& reuseIdentifier = QString(), bool grouped = false);

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    UILabel* textLabel() const { return m_label.data(); }
    UIView* contentView() const { return m_content.data(); }

    void layoutSubviews() override;

private:
    QString m_reuseIdentifier;
    bool m_grouped;
    QPointer<UIView> m_content;
    QPointer<UILabel> m_label;
};

} // namespace platform
