/*
 * Holds per-state values in hash tables keyed by the full UIControlState bitmask, plus the label
 * and image view that show the resolved values. Setters only store a value and call refresh;
 * sizing and placement come later, from sizeThatFits and layoutSubviews. Edge-inset setters skip
 * refresh and only request layout.
 */
#pragma once
// A button: per-state titles (plain or attributed), title colours, images and background
// images, laid out image then title, centred (or as the content alignment says) inside the
// content insets. A state without its own value uses the normal state's. Custom buttons darken
// their image while pressed; system buttons draw their title in the tint colour and fade it
// while pressed.

#include "platform/ui/NSAttributedString.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

#include <QHash>

namespace platform {

// Every type except Custom and System starts with a fixed glyph title and is sized by
// buttonWithType.
enum class UIButtonType { Custom, System, DetailDisclosure, InfoLight, InfoDark, ContactAdd };

class UIButton : public UIControl {
    Q_OBJECT

public:
    explicit UIButton(const QRectF& frame = QRectF(), UIButtonType type = UIButtonType::Custom);
    static UIButton* buttonWithType(UIButtonType type);

    UIButtonType buttonType() const { return m_type; }

    void setTitle(const QString& title, UIControlState state);
    QString titleForState(UIControlState state) const;
    QString currentTitle() const;
    void setTitleColor(const QColor& color, UIControlState state);
    QColor titleColorForState(UIControlState state) const;
    QColor currentTitleColor() const;
    void setAttributedTitle(const NSAttributedString& title, UIControlState state);
    void setImage(const UIImage& image, UIControlState state);
    UIImage imageForState(UIControlState state) const;
    UIImage currentImage() const;
    void setBackgroundImage(const UIImage& image, UIControlState state);
    UIImage backgroundImageForState(UIControlState state) const;
    UIImage currentBackgroundImage() const;

    UILabel* titleLabel() const { return m_titleLabel.data(); }
    UIImageView* imageView() const { return m_imageView.data(); }

    UIEdgeInsets contentEdgeInsets() const { return m_contentInsets; }
    void setContentEdgeInsets(const UIEdgeInsets& insets);
    UIEdgeInsets titleEdgeInsets() const { return m_titleInsets; }
    void setTitleEdgeInsets(const UIEdgeInsets& insets);
    UIEdgeInsets imageEdgeInsets() const { return m_imageInsets; }
    void setImageEdgeInsets(const UIEdgeInsets& insets);
    bool adjustsImageWhenHighlighted() const { return m_adjustsImageWhenHighlighted; }
    void setAdjustsImageWhenHighlighted(bool adjusts);
    bool adjustsImageWhenDisabled() const { return m_adjustsImageWhenDisabled; }
    void setAdjustsImageWhenDisabled(bool adjusts);

    QSizeF sizeThatFits(const QSizeF& size) const override;
    QSizeF intrinsicContentSize() const override;
    void layoutSubviews() override;
    void tintColorDidChange() override;

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;
    void stateDidChange() override;

private:
    template <typename T>
    T lookup(const QHash<UIControlState, T>& table, UIControlState state) const;
    void refresh();
    QSizeF titleSize() const;

    UIButtonType m_type;
    // Keys are exact bitmasks, so Highlighted|Selected is a key of its own, distinct from
    // Highlighted.
    QHash<UIControlState, QString> m_titles;
    // Entries are only ever added; a value here hides the plain title for its state.
    QHash<UIControlState, NSAttributedString> m_attributedTitles;
    // Storing an invalid colour removes the entry instead.
    QHash<UIControlState, QColor> m_titleColors;
    QHash<UIControlState, UIImage> m_images;
    QHash<UIControlState, UIImage> m_backgrounds;
    // Guarded pointers that become null if the subview is deleted elsewhere; refresh, titleSize
    // and layoutSubviews check them before use.
    QPointer<UILabel> m_titleLabel;
    QPointer<UIImageView> m_imageView;
    // Content insets shrink the area both pieces share and add to the fitting size. Title and
    // image insets only shrink each placed rect.
    UIEdgeInsets m_contentInsets;
    UIEdgeInsets m_titleInsets;
    UIEdgeInsets m_imageInsets;
    bool m_adjustsImageWhenHighlighted = true;
    bool m_adjustsImageWhenDisabled = true;
};

} // namespace platform
