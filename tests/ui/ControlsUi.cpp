// Controls: buttons, switches, sliders, page controls, text fields with the keyboard, labels.
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIActivityOverlayView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPageControl.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"

#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;
using qbtest::UiDriver;

namespace {
// UIKeyboard is reached through static calls, so its state is shared across tests. Each scene
// starts with it hidden, on a white window that is shown.
struct Scene {
    VirtualClock clock;
    UIWindow window;
    Scene()
    {
        UIKeyboard::hide();
        window.setBackgroundColor(UIColor::whiteColor());
        window.show();
    }
};

// Turns a set of event flags into names, in the order of the table. A set with several bits gives
// several names, for example TouchDown | ValueChanged gives {"down", "changed"}. An empty set
// gives an empty list.
QStringList eventNames(UIControlEvents events)
{
    const std::pair<UIControlEvents, const char*> names[] = {
        {UIControlEventTouchDown, "down"},         {UIControlEventTouchDragExit, "exit"},
        {UIControlEventTouchDragEnter, "enter"},   {UIControlEventTouchUpInside, "upInside"},
        {UIControlEventTouchUpOutside, "upOutside"}, {UIControlEventTouchCancel, "cancel"},
        {UIControlEventValueChanged, "changed"},   {UIControlEventEditingDidBegin, "editBegin"},
        {UIControlEventEditingChanged, "editChanged"}, {UIControlEventEditingDidEnd, "editEnd"},
        {UIControlEventEditingDidEndOnExit, "editExit"},
    };
    QStringList list;
    for (const auto& [flag, name] : names)
        if (events & flag)
            list << QString::fromLatin1(name);
    return list;
}

// Adds one target for each single event, so the log records event names in the order the control
// sends them. The lambdas hold log by reference, so log must outlive every event the control
// sends.
void record(UIControl* control, QStringList& log)
{
    const UIControlEvents events[] = {UIControlEventTouchDown, UIControlEventTouchDragExit, UIControlEventTouchDragEnter,
                                      UIControlEventTouchUpInside, UIControlEventTouchUpOutside, UIControlEventTouchCancel,
                                      UIControlEventValueChanged, UIControlEventEditingDidBegin, UIControlEventEditingChanged,
                                      UIControlEventEditingDidEnd, UIControlEventEditingDidEndOnExit};
    for (UIControlEvents e : events)
        control->addTarget([&log, e](UIControl*) { log << eventNames(e); }, e);
}

// Records every change the field asks about and allows it only if the resulting length stays
// within limit. For example, with text "123456", range {6, 0} and "7", the result is 6 − 0 + 1 = 7
// > 6, so the change is refused.
struct LengthLimit : UITextFieldDelegate {
    int limit = 6;
    QList<std::pair<NSRange, QString>> asked;
    bool returnPressed = false;
    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* field, NSRange range, const QString& s) override
    {
        asked.append({range, s});
        return field->text().size() - range.length + s.size() <= limit;
    }
    // Return ends editing here by resigning first responder, and the delegate returns false.
    bool textFieldShouldReturn(UITextField* field) override
    {
        returnPressed = true;
        field->resignFirstResponder();
        return false;
    }
};
} // namespace

TEST(ControlsUi, ButtonSendsTouchEventsAndFollowsItsStates)
{
    Scene s;
    auto* button = new UIButton(QRectF(20, 20, 120, 44));
    button->setTitle(QStringLiteral("Normal"), UIControlStateNormal);
    button->setTitle(QStringLiteral("Pressed"), UIControlStateHighlighted);
    button->setTitleColor(UIColor::redColor(), UIControlStateSelected);
    s.window.addSubview(button);
    QStringList log;
    record(button, log);

    // While pressed the button is highlighted, so currentTitle switches to the highlighted title.
    UiDriver::press(button);
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(button->currentTitle(), QStringLiteral("Pressed"));
    // y = 200 is far below the 44-high button: leaving the bounds sends a drag exit and drops the
    // highlight.
    UiDriver::move(button, QPointF(60, 200));
    EXPECT_FALSE(button->isHighlighted());
    UiDriver::move(button, QPointF(60, 20));
    UiDriver::release(button, QPointF(60, 20));
    EXPECT_EQ(log, (QStringList{"down", "exit", "enter", "upInside"}));
    EXPECT_EQ(button->currentTitle(), QStringLiteral("Normal"));

    log.clear();
    // The drag ends outside after three steps, so it sends no enter, and the release is an up
    // outside.
    UiDriver::drag(button, QPointF(60, 20), QPointF(60, 300), 3);
    EXPECT_EQ(log, (QStringList{"down", "exit", "upOutside"}));

    // States without their own values use the normal state's.
    button->setSelected(true);
    EXPECT_EQ(button->currentTitle(), QStringLiteral("Normal"));
    EXPECT_EQ(button->currentTitleColor(), UIColor::redColor());
    // A disabled button sends no events at all, not even down.
    button->setEnabled(false);
    log.clear();
    UiDriver::tap(button);
    EXPECT_TRUE(log.isEmpty());
}

TEST(ControlsUi, ActionsWithAContextStopWhenItGoes)
{
    Scene s;
    auto* button = new UIButton(QRectF(0, 0, 100, 44));
    s.window.addSubview(button);
    int calls = 0;
    // The context ties the action's lifetime to it. After the context is deleted, the second tap
    // does not call the action, so only one call is counted.
    auto* context = new QObject();
    button->addTarget([&](UIControl*) { ++calls; }, UIControlEventTouchUpInside, context);
    UiDriver::tap(button);
    delete context;
    UiDriver::tap(button);
    EXPECT_EQ(calls, 1);
}

TEST(ControlsUi, ButtonLaysOutImageThenTitleWithInsets)
{
    UIButton button(QRectF(0, 0, 200, 40));
    button.setImage(UIImage::imageWithColor(UIColor::blueColor(), QSizeF(20, 20)), UIControlStateNormal);
    button.setTitle(QStringLiteral("Wi-Fi"), UIControlStateNormal);
    // Frames are set only by layout, so it is forced before they are read.
    button.layoutIfNeeded();
    const QRectF image = button.imageView()->frame();
    const QRectF title = button.titleLabel()->frame();
    EXPECT_NEAR(image.right(), title.left(), 1e-6);
    // The image and title touch, and the pair is centred as one: the midpoint of the image's left
    // and the title's right is half of 200.
    EXPECT_NEAR((image.left() + title.right()) / 2, 100, 1); // centred together
    button.setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    // With left alignment the image starts at 0. A −20 left inset pulls the title back by the
    // image's 20-point width, so it also starts at 0.
    button.setTitleEdgeInsets(UIEdgeInsets(0, -20, 0, 0));
    button.layoutIfNeeded();
    EXPECT_EQ(button.imageView()->frame().left(), 0);
    EXPECT_NEAR(button.titleLabel()->frame().left(), 0, 1e-6);
}

TEST(ControlsUi, SwitchTogglesOnTapAndByDragging)
{
    Scene s;
    // The zero size is given on purpose: the switch takes its own size of 51 × 31, checked at the
    // end.
    auto* sw = new UISwitch(QRectF(20, 20, 0, 0));
    s.window.addSubview(sw);
    QStringList log;
    record(sw, log);
    UiDriver::tap(sw);
    EXPECT_TRUE(sw->isOn());
    // Dragging from right to left turns the switch off.
    UiDriver::drag(sw, QPointF(40, 15), QPointF(5, 15), 4);
    EXPECT_FALSE(sw->isOn());
    // A 2-point move counts as a tap and toggles the switch back on.
    UiDriver::drag(sw, QPointF(10, 15), QPointF(12, 15), 2); // barely moved: a tap
    EXPECT_TRUE(sw->isOn());
    // The tap, the drag and the small drag each sent one value change.
    EXPECT_EQ(log.count(QStringLiteral("changed")), 3);
    // Turning the switch off from code, even animated, sends no value change.
    sw->setOn(false, true);
    EXPECT_EQ(log.count(QStringLiteral("changed")), 3);
    UiDriver::finishAnimations();
    EXPECT_EQ(sw->size(), QSize(51, 31));
}

TEST(ControlsUi, SliderFollowsItsThumbOnly)
{
    Scene s;
    auto* slider = new UISlider(QRectF(20, 100, 300, 31));
    slider->setMinimumValue(0);
    slider->setMaximumValue(100);
    slider->setValue(0);
    s.window.addSubview(slider);
    QList<double> values;
    slider->addTarget([&](UIControl*) { values << slider->value(); }, UIControlEventValueChanged);
    // A touch on the track away from the thumb does nothing.
    UiDriver::drag(slider, QPointF(250, 15), QPointF(290, 15), 4);
    EXPECT_TRUE(values.isEmpty());
    // The thumb rect for value 0. A drag of 1000 points right goes past the track and is clamped
    // at the maximum of 100.
    const QRectF thumb = slider->thumbRectForBounds(slider->bounds(), slider->trackRectForBounds(slider->bounds()), 0);
    UiDriver::drag(slider, thumb.center(), thumb.center() + QPointF(1000, 0), 5);
    ASSERT_FALSE(values.isEmpty());
    EXPECT_EQ(values.last(), 100);
    EXPECT_EQ(slider->value(), 100);
    // When not continuous, the slider sends one value change at release instead of one per move.
    slider->setContinuous(false);
    values.clear();
    const QRectF end = slider->thumbRectForBounds(slider->bounds(), slider->trackRectForBounds(slider->bounds()), 100);
    // The drag starts from the thumb at value 100. 136 points is taken as about half of the
    // distance the thumb's centre travels in this 300-wide slider, so the value lands near 50.
    UiDriver::drag(slider, end.center(), end.center() - QPointF(136, 0), 5);
    ASSERT_EQ(values.size(), 1);
    EXPECT_NEAR(values.first(), 50, 1);
    // Values out of range are clamped to the maximum.
    slider->setValue(500);
    EXPECT_EQ(slider->value(), 100);
}

TEST(ControlsUi, PageControlStepsTowardsTheTap)
{
    Scene s;
    auto* pages = new UIPageControl(QRectF(0, 0, 375, 37));
    pages->setNumberOfPages(5);
    pages->setCurrentPage(2);
    s.window.addSubview(pages);
    int changes = 0;
    pages->addTarget([&](UIControl*) { ++changes; }, UIControlEventValueChanged);
    // A tap right of the current dot steps one page forward (2 to 3) rather than jumping to the
    // tapped spot. The two left taps step 3 to 2 to 1, giving three changes.
    UiDriver::tap(pages, QPointF(350, 18));
    EXPECT_EQ(pages->currentPage(), 3);
    UiDriver::tap(pages, QPointF(10, 18));
    UiDriver::tap(pages, QPointF(10, 18));
    EXPECT_EQ(pages->currentPage(), 1);
    EXPECT_EQ(changes, 3);
    // Page 9 is clamped to the last page, numberOfPages − 1 = 4.
    pages->setCurrentPage(9);
    EXPECT_EQ(pages->currentPage(), 4);
}

TEST(ControlsUi, TextFieldAsksItsDelegateForEveryChange)
{
    Scene s;
    auto* field = new UITextField(QRectF(20, 100, 300, 31));
    field->setBorderStyle(UITextBorderStyle::RoundedRect);
    s.window.addSubview(field);
    LengthLimit limit;
    field->setDelegate(&limit);
    QStringList log;
    record(field, log);
    int notifications = 0;
    // The token is kept so the observer can be removed at the end of the test.
    const auto token = NotificationCenter::defaultCenter().addObserver(UITextFieldTextDidChangeNotification, nullptr,
                                                                       [&](const Notification&) { ++notifications; });

    UiDriver::tap(field);
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(field->isEditing());
    // Of the eight keys, the delegate allows only the first six. Each accepted change posts one
    // notification, giving 6.
    QTest::keyClicks(field->editor(), QStringLiteral("12345678"));
    EXPECT_EQ(field->text(), QStringLiteral("123456"));
    // The first question comes on empty text: insert "1" at range {0, 0}.
    EXPECT_EQ(limit.asked.first().first, (NSRange{0, 0}));
    EXPECT_EQ(limit.asked.first().second, QStringLiteral("1"));
    EXPECT_EQ(notifications, 6);
    // Deleting asks too: the range of the removed character, with nothing in its place.
    QTest::keyClick(field->editor(), Qt::Key_Backspace);
    EXPECT_EQ(limit.asked.last().first, (NSRange{5, 1}));
    EXPECT_EQ(limit.asked.last().second, QString());
    EXPECT_EQ(field->text(), QStringLiteral("12345"));
    // Text set from code is not asked for.
    field->setText(QStringLiteral("much too long"));
    EXPECT_EQ(field->text(), QStringLiteral("much too long"));

    // Return reaches textFieldShouldReturn, which resigns first responder.
    QTest::keyClick(field->editor(), Qt::Key_Return);
    EXPECT_TRUE(limit.returnPressed);
    EXPECT_FALSE(field->isFirstResponder());
    // The tap's touch events are logged too. Once they are removed, editing events are first and
    // last. editChanged counts 6 typed characters plus 1 deletion; refused keys and setText add
    // none.
    log.removeAll(QStringLiteral("down"));
    log.removeAll(QStringLiteral("upInside"));
    EXPECT_EQ(log.first(), QStringLiteral("editBegin"));
    EXPECT_EQ(log.count(QStringLiteral("editChanged")), 7);
    EXPECT_EQ(log.last(), QStringLiteral("editEnd"));
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(ControlsUi, TextFieldClearButtonAndSecureEntry)
{
    Scene s;
    auto* field = new UITextField(QRectF(20, 100, 300, 31));
    field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    field->setSecureTextEntry(true);
    s.window.addSubview(field);
    // Secure entry shows as password echo on the underlying line edit.
    EXPECT_EQ(field->editor()->echoMode(), QLineEdit::Password);
    field->becomeFirstResponder();
    field->insertText(QStringLiteral("secret"));
    // Whether the clear button shows is settled in layout, after the text is inserted.
    field->layoutIfNeeded();
    ASSERT_FALSE(field->clearButton()->isHidden());
    // Clearing empties the text, and with no text the button hides.
    UiDriver::tap(field->clearButton());
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(field->clearButton()->isHidden());
    field->resignFirstResponder();
    field->setText(QStringLiteral("x"));
    // The mode is WhileEditing, so once editing ends the button stays hidden even with text.
    EXPECT_TRUE(field->clearButton()->isHidden()); // only while editing
}

TEST(ControlsUi, KeyboardComesWithTheFirstTextFieldAndGoesWithTheLast)
{
    Scene s;
    auto* first = new UITextField(QRectF(20, 100, 300, 31));
    auto* second = new UITextField(QRectF(20, 140, 300, 31));
    s.window.addSubview(first);
    s.window.addSubview(second);
    QStringList seen;
    QList<NotificationCenter::ObserverToken> tokens;
    // Each of the four keyboard notifications must carry the keyboard's end frame.
    for (const QString& name : {UIKeyboardWillShowNotification, UIKeyboardDidShowNotification, UIKeyboardWillHideNotification,
                                UIKeyboardDidHideNotification})
        tokens << NotificationCenter::defaultCenter().addObserver(name, nullptr, [&seen](const Notification& n) {
            seen << n.name;
            EXPECT_TRUE(n.userInfo.contains(UIKeyboardFrameEndUserInfoKey));
        });
    first->becomeFirstResponder();
    // Focus moves between two fields without the keyboard going away, so after the queued work
    // runs only one will/did show pair has been seen.
    second->becomeFirstResponder();
    s.clock.runPending();
    EXPECT_EQ(seen, (QStringList{UIKeyboardWillShowNotification, UIKeyboardDidShowNotification}));
    EXPECT_TRUE(UIKeyboard::isVisible());
    // The keyboard sits at the bottom edge of the screen.
    EXPECT_EQ(UIKeyboard::frame().bottom(), UIScreen::bounds().bottom());
    // endEditing(true) ends editing in the window's fields, and the will/did hide pair follows.
    s.window.endEditing(true);
    s.clock.runPending();
    EXPECT_EQ(seen.size(), 4);
    EXPECT_EQ(seen.last(), UIKeyboardDidHideNotification);
    EXPECT_FALSE(UIKeyboard::isVisible());
    for (auto token : tokens)
        NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(ControlsUi, SearchBarReportsTextAndButtons)
{
    Scene s;
    struct Listener : UISearchBarDelegate {
        QStringList texts;
        int cancels = 0;
        int searches = 0;
        void searchBarTextDidChange(UISearchBar*, const QString& text) override { texts << text; }
        void searchBarCancelButtonClicked(UISearchBar*) override { ++cancels; }
        void searchBarSearchButtonClicked(UISearchBar*) override { ++searches; }
    } listener;
    auto* bar = new UISearchBar(QRectF(0, 64, 375, 44));
    bar->setShowsCancelButton(true);
    bar->setDelegate(&listener);
    s.window.addSubview(bar);
    bar->layoutIfNeeded();
    // Typing "BJ" reports text twice, "B" then "BJ". Return counts as one search, and the cancel
    // tap counts as one cancel.
    UiDriver::tap(bar->searchTextField());
    QTest::keyClicks(bar->searchTextField()->editor(), QStringLiteral("BJ"));
    QTest::keyClick(bar->searchTextField()->editor(), Qt::Key_Return);
    UiDriver::tap(bar->cancelButton());
    EXPECT_EQ(listener.texts, (QStringList{"B", "BJ"}));
    EXPECT_EQ(listener.searches, 1);
    EXPECT_EQ(listener.cancels, 1);
    EXPECT_TRUE(bar->resignFirstResponder());
    EXPECT_FALSE(bar->isEditing());
}

TEST(ControlsUi, ASearchBarClosedWhileItsFieldIsEditedAsksNoDelegate)
{
    Scene s;
    struct Listener : UISearchBarDelegate {
        int ends = 0;
        void searchBarTextDidEndEditing(UISearchBar*) override { ++ends; }
    } listener;
    auto* bar = new UISearchBar(QRectF(0, 64, 375, 44));
    bar->setDelegate(&listener);
    s.window.addSubview(bar);
    bar->layoutIfNeeded();
    UiDriver::tap(bar->searchTextField());
    QTest::keyClicks(bar->searchTextField()->editor(), QStringLiteral("B"));
    ASSERT_TRUE(bar->isEditing());
    // The field goes with the bar's children, after the bar's own part: it must not reach
    // back into what is already gone.
    delete bar;
    s.clock.runPending();
    EXPECT_EQ(listener.ends, 0);
    EXPECT_FALSE(UIKeyboard::isVisible()) << "the text input still ends";
}

TEST(ControlsUi, LabelWrapsTruncatesAndMeasures)
{
    UILabel label(QRectF(0, 0, 100, 40));
    label.setFont(UIFont::systemFontOfSize(17));
    label.setText(QStringLiteral("A rather long sentence that does not fit"));
    // The label is one line by default, so the long text is cut with an ellipsis (U+2026).
    EXPECT_TRUE(label.displayedText().endsWith(QChar(0x2026)));
    const QSizeF one = label.sizeThatFits(QSizeF(100, 0));
    label.setNumberOfLines(0);
    const QSizeF many = label.sizeThatFits(QSizeF(100, 0));
    // A height of 0 sets no limit on height. One line is the font's line height rounded up.
    EXPECT_EQ(one.height(), std::ceil(UIFont::lineHeight(label.font())));
    EXPECT_GT(many.height(), 2 * one.height());
    EXPECT_LE(many.width(), 100);
    // Limiting to two lines is shorter than unlimited and still ends in an ellipsis.
    label.setNumberOfLines(2);
    EXPECT_LT(label.sizeThatFits(QSizeF(100, 0)).height(), many.height());
    EXPECT_TRUE(label.displayedText().endsWith(QChar(0x2026)));
    label.setText(QStringLiteral("Short"));
    EXPECT_EQ(label.displayedText(), QStringLiteral("Short"));
    // Attributed text keeps its runs' colours through truncation.
    NSAttributedString text(QStringLiteral("AQI 58 良"), NSTextAttributes{});
    NSTextAttributes green;
    green.foregroundColor = UIColor::greenColor();
    // Range {4, 2} covers "58". Index 5 is inside it and green, while index 0 has no colour set.
    text.addAttributes(green, NSRange{4, 2});
    label.setAttributedText(text);
    EXPECT_EQ(label.text(), QStringLiteral("AQI 58 良"));
    EXPECT_EQ(label.attributedText().attributesAtIndex(5).foregroundColor, UIColor::greenColor());
    EXPECT_FALSE(label.attributedText().attributesAtIndex(0).foregroundColor.has_value());
}

TEST(ControlsUi, ALabelThatAdjustsItsFontShrinksALongLineToFitRatherThanCuttingIt)
{
    // Font sizes between whole points draw slightly wider than a plain proportion says.
    const QString chinese = QStringLiteral("主卧室靠窗那台很久以前买的净化器");
    const QString latin = QStringLiteral("The purifier by the bedroom window");
    for (const QString& text : {chinese, latin}) {
        // At size 16 with a minimum scale of 0.5, every one of these widths fits the whole line
        // once the font shrinks, so no ellipsis appears.
        for (double width : {150.0, 190.0, 216.0, 230.0, 250.0}) {
            SCOPED_TRACE(testing::Message() << text.toStdString() << " in " << width);
            UILabel label(QRectF(0, 0, width, 44));
            label.setFont(UIFont::systemFontOfSize(16));
            label.setAdjustsFontSizeToFitWidth(true);
            label.setMinimumScaleFactor(0.5);
            label.setText(text);
            EXPECT_EQ(label.displayedText(), text);
        }
    }
    // Below the smallest scale the line is cut after all.
    UILabel label(QRectF(0, 0, 60, 44));
    label.setFont(UIFont::systemFontOfSize(16));
    label.setAdjustsFontSizeToFitWidth(true);
    label.setMinimumScaleFactor(0.5);
    label.setText(chinese);
    EXPECT_TRUE(label.displayedText().endsWith(QChar(0x2026)));
}

TEST(ControlsUi, ActivityIndicatorAndOverlay)
{
    Scene s;
    auto* spinner = new UIActivityIndicatorView(UIActivityIndicatorViewStyle::Gray);
    s.window.addSubview(spinner);
    // The indicator is hidden whenever it is not animating.
    EXPECT_TRUE(spinner->isHidden());
    spinner->startAnimating();
    EXPECT_FALSE(spinner->isHidden());
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());

    UIActivityOverlayView* overlay = UIActivityOverlayView::showInView(&s.window, QStringLiteral("正在更新…"));
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(UIActivityOverlayView::currentActivityView(), overlay);
    EXPECT_TRUE(overlay->activityIndicator()->isAnimating());
    // The overlay covers the window's whole bounds.
    EXPECT_EQ(overlay->frame(), s.window.bounds());
    const QImage shot = UiDriver::grab(&s.window);
    UiDriver::saveScreenshot(&s.window, QStringLiteral("activity-overlay"));
    // A point 12 right and 30 down from the bezel's top-left must be dark in the grabbed image,
    // with red below 100.
    EXPECT_LT(UiDriver::pixel(shot, overlay->bezel()->frame().topLeft() + QPointF(12, 30)).red(), 100);
    // Showing another replaces it.
    QPointer<UIActivityOverlayView> first = overlay;
    // Showing a second overlay replaces the first, and the first is deleted once the queued work
    // runs, which nulls the QPointer.
    UIActivityOverlayView::showInView(&s.window, QStringLiteral("Plain"), UIActivityOverlayView::Style::Plain);
    s.clock.runPending();
    EXPECT_TRUE(first.isNull());
    UIActivityOverlayView::removeCurrent(true);
    // The removal is animated, so animations are finished before checking that no overlay is
    // current.
    UiDriver::finishAnimations();
    EXPECT_EQ(UIActivityOverlayView::currentActivityView(), nullptr);
}
