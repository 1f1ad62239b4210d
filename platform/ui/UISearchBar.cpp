/*
 * Builds a search bar from three subviews (a tinted background image view, a rounded text field
 * with a magnifier icon, and a hidden Cancel button) and lays them out across a fixed 44-point
 * height. The bar is the text field's own delegate: each field callback is forwarded to the bar's
 * UISearchBarDelegate, and "should" questions default to yes when no delegate is set. Text changes
 * reach the delegate in two ways: from the field's editing-changed event when the user types, and
 * from setText when code changes the text. The delegate is looked up through delegate() every
 * time, so a destroyed QObject delegate is never called.
 */
#include "platform/ui/UISearchBar.h"

#include "platform/ui/UIFont.h"

#include <QPainter>

namespace platform {

// The default delegate answers yes to every "should" question and does nothing for the
// notifications, so a subclass overrides only what it needs.
bool UISearchBarDelegate::searchBarShouldBeginEditing(UISearchBar*) { return true; }
void UISearchBarDelegate::searchBarTextDidBeginEditing(UISearchBar*) {}
bool UISearchBarDelegate::searchBarShouldEndEditing(UISearchBar*) { return true; }
void UISearchBarDelegate::searchBarTextDidEndEditing(UISearchBar*) {}
void UISearchBarDelegate::searchBarTextDidChange(UISearchBar*, const QString&) {}
bool UISearchBarDelegate::searchBarShouldChangeTextInRangeReplacementText(UISearchBar*, NSRange, const QString&)
{
    return true;
}
void UISearchBarDelegate::searchBarSearchButtonClicked(UISearchBar*) {}
void UISearchBarDelegate::searchBarCancelButtonClicked(UISearchBar*) {}

namespace {
UIImage magnifierImage()
{
    // The static is built once and shared by every bar. The icon is drawn on a 14-point canvas at
    // scale 3, which gives a 42 by 42 pixel image.
    static UIImage image = [] {
        const double scale = 3;
        QImage img(QSize(int(14 * scale), int(14 * scale)), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        p.setPen(QPen(QColor(142, 142, 147), 1.5, Qt::SolidLine, Qt::RoundCap));
        p.drawEllipse(QRectF(1, 1, 8.5, 8.5));
        p.drawLine(QPointF(8.5, 8.5), QPointF(12.5, 12.5));
        p.end();
        return UIImage(img, scale);
    }();
    return image;
}
} // namespace

// An empty frame keeps its origin but takes a default size of 320 by 44 points.
UISearchBar::UISearchBar(const QRectF& frame) : UIView(frame.isEmpty() ? QRectF(frame.topLeft(), QSizeF(320, 44)) : frame)
{
    auto* background = new UIImageView();
    background->setBackgroundColor(m_barTint);
    addSubview(background);
    m_background = background;
    auto* field = new UITextField();
    field->setBorderStyle(UITextBorderStyle::RoundedRect);
    field->setFont(UIFont::systemFontOfSize(14));
    field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    field->setReturnKeyType(UIReturnKeyType::Search);
    auto* icon = new UIImageView(magnifierImage());
    icon->setContentMode(UIViewContentMode::Center);
    icon->setFrame(QRectF(0, 0, 28, 28));
    field->setLeftView(icon);
    field->setLeftViewMode(UITextFieldViewMode::Always);
    field->setDelegate(this);
    QObject::connect(field->editor(), &QLineEdit::returnPressed, this, [] {});
    // Typing by the user reaches the delegate through this event. Text set from code is reported
    // by setText instead.
    field->addTarget([this](UIControl*) {
        if (auto* d = delegate())
            d->searchBarTextDidChange(this, text());
    }, UIControlEventEditingChanged);
    addSubview(field);
    m_field = field;
    auto* cancel = UIButton::buttonWithType(UIButtonType::System);
    cancel->setTitle(QStringLiteral("Cancel"), UIControlStateNormal);
    cancel->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    cancel->setHidden(true);
    cancel->addTarget([this](UIControl*) {
        if (auto* d = delegate())
            d->searchBarCancelButtonClicked(this);
    }, UIControlEventTouchUpInside);
    addSubview(cancel);
    m_cancel = cancel;
}

UISearchBar::~UISearchBar()
{
    // The field outlives this object's delegate part (it goes with the child widgets) and,
    // when it is being edited, tells its delegate that editing ended as it goes.
    if (m_field)
        m_field->setDelegate(nullptr);
}

UISearchBarDelegate* UISearchBar::delegate() const
{
    // A QObject delegate is watched by a QPointer. Once that object is destroyed, the bar reports
    // no delegate rather than returning the dangling raw pointer.
    if (m_delegateIsObject && !m_delegateGuard)
        return nullptr;
    return m_delegate;
}

void UISearchBar::setDelegate(UISearchBarDelegate* delegate)
{
    m_delegate = delegate;
    // A delegate that is also a QObject is guarded. Any other kind of delegate must outlive the
    // bar.
    auto* object = dynamic_cast<QObject*>(delegate);
    m_delegateIsObject = object != nullptr;
    m_delegateGuard = object;
}

QString UISearchBar::text() const
{
    return m_field->text();
}

void UISearchBar::setText(const QString& text)
{
    // Setting the same text again returns early, so the delegate hears of each real change only
    // once.
    if (text == m_field->text())
        return;
    m_field->setText(text);
    // The platform reports changes made from code too.
    if (auto* d = delegate())
        d->searchBarTextDidChange(this, text);
}

QString UISearchBar::placeholder() const
{
    return m_field->placeholder();
}

void UISearchBar::setPlaceholder(const QString& placeholder)
{
    m_field->setPlaceholder(placeholder);
}

void UISearchBar::setShowsCancelButton(bool shows, bool animated)
{
    Q_UNUSED(animated);
    m_showsCancel = shows;
    m_cancel->setHidden(!shows);
    setNeedsLayout();
}

void UISearchBar::setBarTintColor(const QColor& color)
{
    m_barTint = color;
    m_background->setBackgroundColor(color);
}

UIImage UISearchBar::backgroundImage() const
{
    return m_background->image();
}

void UISearchBar::setBackgroundImage(const UIImage& image)
{
    m_background->setImage(image);
    // With an image set, the background colour is cleared so the image shows. A null image brings
    // back the bar tint.
    m_background->setBackgroundColor(image.isNull() ? m_barTint : QColor(0, 0, 0, 0));
}

bool UISearchBar::becomeFirstResponder()
{
    return m_field->becomeFirstResponder();
}

bool UISearchBar::resignFirstResponder()
{
    return m_field->resignFirstResponder();
}

bool UISearchBar::isEditing() const
{
    return m_field->isEditing();
}

QSizeF UISearchBar::sizeThatFits(const QSizeF& size) const
{
    // The bar always wants a height of 44. A positive width is kept as given; otherwise the
    // current frame width is used.
    return QSizeF(size.width() > 0 ? size.width() : frameWidth(), 44);
}

void UISearchBar::layoutSubviews()
{
    UIView::layoutSubviews();
    const QRectF b = bounds();
    m_background->setFrame(b);
    // For example, with bounds 320 wide and a 60-point Cancel button, the button sits at x 252 and
    // the field spans x 8 to 244, which is 236 wide. Without the button the field is 304 wide.
    double right = b.right() - 8;
    if (m_showsCancel) {
        const QSizeF s = m_cancel->sizeThatFits(QSizeF());
        m_cancel->setFrame(QRectF(b.right() - s.width() - 8, b.center().y() - 15, s.width(), 30));
        right = m_cancel->frame().left() - 8;
    }
    // The max with 0 keeps the field's width from going negative on a very narrow bar. The field
    // is 28 high and centred vertically.
    m_field->setFrame(QRectF(b.left() + 8, b.center().y() - 14, std::max(0.0, right - b.left() - 8), 28));
}

bool UISearchBar::textFieldShouldBeginEditing(UITextField*)
{
    auto* d = delegate();
    // With no delegate, editing may begin.
    return !d || d->searchBarShouldBeginEditing(this);
}

void UISearchBar::textFieldDidBeginEditing(UITextField*)
{
    if (auto* d = delegate())
        d->searchBarTextDidBeginEditing(this);
}

bool UISearchBar::textFieldShouldEndEditing(UITextField*)
{
    auto* d = delegate();
    return !d || d->searchBarShouldEndEditing(this);
}

void UISearchBar::textFieldDidEndEditing(UITextField*)
{
    if (auto* d = delegate())
        d->searchBarTextDidEndEditing(this);
}

bool UISearchBar::textFieldShouldChangeCharactersInRangeReplacementString(UITextField*, NSRange range, const QString& string)
{
    auto* d = delegate();
    return !d || d->searchBarShouldChangeTextInRangeReplacementText(this, range, string);
}

bool UISearchBar::textFieldShouldReturn(UITextField*)
{
    // Return is reported to the delegate as a search-button click. The field is always answered
    // false, whether or not a delegate is set.
    if (auto* d = delegate())
        d->searchBarSearchButtonClicked(this);
    return false;
}

} // namespace platform
