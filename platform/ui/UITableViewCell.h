#pragma once
// A row of a table: a content view holding the text label, detail label and image view of its
// style (or a screen's own subviews), an accessory (disclosure chevron, check mark, detail
// button or any view) at the right end, a background and a selected background, and a
// separator line. While the table edits, a delete or insert control shows at the left and a
// reorder grip at the right; a delete confirmation button slides in on a swipe.

#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

namespace platform {

class UITableView;

enum class UITableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class UITableViewCellSelectionStyle { None, Blue, Gray, Default };
enum class UITableViewCellAccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark, DetailButton };
enum class UITableViewCellEditingStyle { None, Delete, Insert };
enum class UITableViewCellSeparatorStyle { None, SingleLine };

class UITableViewCell : public UIView {
    Q_OBJECT

public:
    explicit UITableViewCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                             const QString& reuseIdentifier = QString());
    ~UITableViewCell() override;

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    UITableViewCellStyle style() const { return m_style; }

    UIView* contentView() const { return m_contentView.data(); }
    UILabel* textLabel() const { return m_textLabel.data(); }
    // Null in the default style, which has no detail label.
    UILabel* detailTextLabel() const { return m_detailLabel.data(); }
    UIImageView* imageView() const { return m_imageView.data(); }

    UIView* backgroundView() const { return m_backgroundView.data(); }
    void setBackgroundView(UIView* view);
    // The view shown behind the content while selected or highlighted (a grey one unless
    // set; none with the selection style None).
    UIView* selectedBackgroundView();
    void setSelectedBackgroundView(UIView* view);

    UITableViewCellAccessoryType accessoryType() const { return m_accessoryType; }
    void setAccessoryType(UITableViewCellAccessoryType type);
    UIView* accessoryView() const { return m_accessoryView.data(); }
    void setAccessoryView(UIView* view);
    UITableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(UITableViewCellSelectionStyle style);
    UIEdgeInsets separatorInset() const { return m_separatorInset; }
    void setSeparatorInset(const UIEdgeInsets& insets);

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated);
    void setSelected(bool selected) { setSelected(selected, false); }
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted, bool animated);
    bool isEditing() const { return m_editing; }
    virtual void setEditing(bool editing, bool animated);
    bool showsReorderControl() const { return m_showsReorderControl; }
    void setShowsReorderControl(bool shows);
    bool showingDeleteConfirmation() const { return m_showingDeleteConfirmation; }

    // Called before the table hands the cell out again from its reuse queue.
    virtual void prepareForReuse();

    void layoutSubviews() override;

    // ---- table internals -----------------------------------------------------------------
    void setTableView(UITableView* table);
    UITableView* tableView() const;
    void setEditingStyleForTable(UITableViewCellEditingStyle style, bool indent);
    void setSeparatorForTable(UITableViewCellSeparatorStyle style, const QColor& color);
    void setDeleteConfirmation(bool shown, const QString& title, bool animated);
    UIButton* deleteConfirmationButton() const { return m_deleteButton.data(); }
    UIView* editingControl() const { return m_editingControl.data(); }
    UIView* reorderControl() const { return m_reorderControl.data(); }
    UIView* accessoryButton() const;

    static constexpr double kEditingControlWidth = 38;
    static constexpr double kReorderControlWidth = 38;

private:
    void updateSelectionLook(bool animated);
    void updateAccessory();
    QRectF contentFrame() const;

    UITableViewCellStyle m_style;
    QString m_reuseIdentifier;
    QPointer<UIView> m_contentView;
    QPointer<UILabel> m_textLabel;
    QPointer<UILabel> m_detailLabel;
    QPointer<UIImageView> m_imageView;
    QPointer<UIView> m_backgroundView;
    QPointer<UIView> m_selectedBackgroundView;
    QPointer<UIView> m_builtinAccessory;
    QPointer<UIView> m_accessoryView;
    QPointer<UIView> m_separator;
    QPointer<UIView> m_editingControl;
    QPointer<UIView> m_reorderControl;
    QPointer<UIButton> m_deleteButton;
    QPointer<UITableView> m_table;
    UITableViewCellAccessoryType m_accessoryType = UITableViewCellAccessoryType::None;
    UITableViewCellSelectionStyle m_selectionStyle = UITableViewCellSelectionStyle::Default;
    UITableViewCellEditingStyle m_editingStyle = UITableViewCellEditingStyle::None;
    UITableViewCellSeparatorStyle m_separatorStyle = UITableViewCellSeparatorStyle::SingleLine;
    UIEdgeInsets m_separatorInset = UIEdgeInsets(0, 15, 0, 0);
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_editing = false;
    bool m_indentWhileEditing = true;
    bool m_showsReorderControl = false;
    bool m_showingDeleteConfirmation = false;
    double m_deleteButtonWidth = 0;
};

} // namespace platform
