/*
 * Shows the store page in a web view between a top bar and a toolbar with back and forward arrows.
 * viewDidLoad builds the layout, then initVXStoreViewUseWKWebView creates the web view, makes this
 * controller its navigation delegate and loads storeURL, or shows the failure alert when the link
 * is rejected. The navigation callbacks drive the spinner and keep the arrows in step with the web
 * view's history. The destructor clears the delegate so the web view no longer calls into this
 * controller.
 */
#include "screens/VextoraStoreWebView.h"

#include "screens/UserPageKit.h"

#include "core/AppParameter.h"
#include "core/QNCompatibleAlert.h"
#include "core/QNTimer.h"
#include "core/VextoraSystem.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/UIColor.h"

using namespace platform;

VextoraStoreWebView::VextoraStoreWebView() = default;

VextoraStoreWebView::~VextoraStoreWebView()
{
    if (m_webView)
        m_webView->setNavigationDelegate(nullptr);
}

void VextoraStoreWebView::setupLayout()
{
    UIView* root = view();
    root->setBackgroundColor(UIColor::whiteColor());
    const double width = root->frameWidth();
    const double height = root->frameHeight();
    const double top = UserPageKit::topBarHeight();

    UILabel* title = nullptr;
    UIButton* close = nullptr;
    UserPageKit::addTopBar(root, &title, &close, QStringLiteral("UserPageClose"));
    title->setText(TZLocalizedString(QStringLiteral("VextoraStore_Title")));
    setPageTitleLabel(title);
    m_closeButton = close;

    // The content view fills the space between the top bar and the toolbar; the web view is later
    // sized to its bounds.
    auto* content = new UIView(QRectF(0, top, width, height - top - kToolbarHeight));
    content->setBackgroundColor(UIColor::whiteColor());
    content->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    root->addSubview(content);
    m_contentView = content;

    auto* toolbar = new UIView(QRectF(0, height - kToolbarHeight, width, kToolbarHeight));
    toolbar->setBackgroundColor(UIColor::colorWithHex(0xf7f8fa));
    toolbar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    auto* line = new UIView(QRectF(0, 0, width, 1));
    line->setBackgroundColor(UIColor::colorWithHex(0xd5dbe1));
    line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    toolbar->addSubview(line);
    // Both arrows are 56-wide, full-height buttons; the disabled state uses the same artwork
    // tinted grey, so a direction without history looks dimmed.
    auto makeArrow = [&](double x, const QString& image) {
        auto* button = new UIButton(QRectF(x, 0, 56, kToolbarHeight));
        button->setImage(UserPageKit::imageNamed(image), UIControlStateNormal);
        button->setImage(UserPageKit::imageNamed(image).imageWithTintColor(UIColor::colorWithHex(0xc3cad2)),
                         UIControlStateDisabled);
        button->imageView()->setContentMode(UIViewContentMode::ScaleAspectFit);
        toolbar->addSubview(button);
        return button;
    };
    // At x 12 and 76, the two 56-wide arrows leave an 8-point gap between them.
    m_goBackButton = makeArrow(12, QStringLiteral("WebGoBack"));
    m_goForwardButton = makeArrow(76, QStringLiteral("WebGoForward"));
    root->addSubview(toolbar);

    close->addTarget([this](UIControl* s) { OnCloseButtonClicked(s); }, UIControlEventTouchUpInside, this);
    m_goBackButton->addTarget([this](UIControl* s) { OnGoBackButtonClicked(s); }, UIControlEventTouchUpInside, this);
    m_goForwardButton->addTarget([this](UIControl* s) { OnGoForwardButtonClicked(s); }, UIControlEventTouchUpInside, this);
}

void VextoraStoreWebView::viewDidLoad()
{
    VXDBaseViewController::viewDidLoad();
    setupLayout();
    // This platform has only the newer web view.
    initVXStoreViewUseWKWebView();
}

QUrl VextoraStoreWebView::storeURL()
{
    // Strict parsing of the configured link, so a malformed link is invalid rather than repaired.
    const QUrl url(AppParameter::sharedAppParameter()->vextoraStore_weishop(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return QUrl();
    return url;
}

void VextoraStoreWebView::initVXStoreViewUseWKWebView()
{
    // The web view is created once; a later call reuses it, brings it to the front and loads
    // again.
    if (!m_webView) {
        auto* web = new WKWebView(m_contentView->bounds());
        web->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        m_contentView->addSubview(web);
        m_webView = web;
    }
    m_contentView->bringSubviewToFront(m_webView);
    m_webView->setNavigationDelegate(this);
    const QUrl url = storeURL();
    if (url.isValid()) {
        m_webView->loadRequest(url);
    } else {
        // A store link that is not https is never opened.
        QPointer<VextoraStoreWebView> self(this);
        // The alert is shown on a later main-queue turn, after viewDidLoad has returned; the
        // guarded pointer skips it if the controller is gone.
        DispatchQueue::main()->async([self] {
            if (self)
                self->showLoadFailure();
        });
    }
    // Both arrows start disabled until a navigation callback reports the history.
    m_goBackButton->setEnabled(false);
    m_goForwardButton->setEnabled(false);
}

void VextoraStoreWebView::OnCloseButtonClicked(UIControl* sender)
{
    Q_UNUSED(sender);
    // Dismissal runs on a later main-queue turn through a weak reference, and is skipped if the
    // controller has been released by then.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    DispatchQueue::main()->async([weak] {
        if (auto self = weak.lock())
            self->dismissViewControllerAnimated(true);
    });
}

void VextoraStoreWebView::OnGoBackButtonClicked(UIControl* sender)
{
    Q_UNUSED(sender);
    wkWebViewGoBack();
}

void VextoraStoreWebView::OnGoForwardButtonClicked(UIControl* sender)
{
    Q_UNUSED(sender);
    wkWebViewGoForward();
}

void VextoraStoreWebView::wkWebViewGoBack()
{
    // A tap with no history in that direction does nothing.
    if (m_webView && m_webView->canGoBack())
        m_webView->goBack();
}

void VextoraStoreWebView::wkWebViewGoForward()
{
    if (m_webView && m_webView->canGoForward())
        m_webView->goForward();
}

void VextoraStoreWebView::updateHistoryButtons()
{
    if (!m_webView)
        return;
    // The arrows follow the web view's history at the time of the call.
    m_goBackButton->setEnabled(m_webView->canGoBack());
    m_goForwardButton->setEnabled(m_webView->canGoForward());
}

// ---- spinner ------------------------------------------------------------------------------------

void VextoraStoreWebView::showIndicator()
{
    UIView* root = view();
    // The spinner is made once and added to the root view; sizeToFit gives it its natural size.
    if (!m_indicator) {
        auto* indicator = new UIActivityIndicatorView(UIActivityIndicatorViewStyle::Gray);
        indicator->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin
                                       | UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
        root->addSubview(indicator);
        indicator->sizeToFit();
        m_indicator = indicator;
    }
    m_indicator->startAnimating();
    // Re-centred on each show; the flexible margins keep it centred if the root view is resized.
    m_indicator->setCenter(root->bounds().center());
    root->bringSubviewToFront(m_indicator);
}

void VextoraStoreWebView::hideIndicator()
{
    if (m_indicator)
        m_indicator->stopAnimating();
}

// ---- navigation ---------------------------------------------------------------------------------

void VextoraStoreWebView::webViewDidStartProvisionalNavigation(WKWebView*)
{
    showIndicator();
    // Each load has its own limit; a hung page does not keep the spinner forever.
    QPointer<VextoraStoreWebView> self(this);
    // After kIndicatorTimeoutSeconds the spinner is hidden whether or not the load has finished;
    // the guarded pointer skips this if the controller is gone.
    QNTimer::delayTimingSecond(kIndicatorTimeoutSeconds, [self] {
        if (self)
            self->hideIndicator();
    });
    updateHistoryButtons();
}

void VextoraStoreWebView::webViewDidCommitNavigation(WKWebView*)
{
    // Once the new page is committed, its entry counts in the back and forward history.
    updateHistoryButtons();
}

void VextoraStoreWebView::webViewDidFinishNavigation(WKWebView*)
{
    hideIndicator();
    QPointer<VextoraStoreWebView> self(this);
    // The history is read again on a later main-queue turn after the load finishes.
    DispatchQueue::main()->async([self] {
        if (self)
            self->updateHistoryButtons();
    });
}

void VextoraStoreWebView::webViewDidFailProvisionalNavigationWithError(WKWebView*, const QString& error)
{
    // The spinner is hidden for every failure, including cancelled loads.
    hideIndicator();
    // A load stopped for the next one (a quick tap on a link or on back) has not failed.
    if (error == QLatin1String("cancelled"))
        return;
    showLoadFailure();
}

void VextoraStoreWebView::showLoadFailure()
{
    // A single-button alert; its button only dismisses it, and the page stays as it was.
    auto alert = std::make_shared<QNCompatibleAlert>(QString(), TZLocalizedString(QStringLiteral("页面加载失败")), 1);
    alert->addCancelButtonTitle(TZLocalizedString(QStringLiteral("OK")), nullptr);
    alert->showOnViewController(shared_from_this(), true);
}
