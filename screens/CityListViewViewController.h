#pragma once
// The screen on which the user chooses the cities to follow: every city of the city database
// in a table with one section per initial letter of the pinyin name and a letter index along
// the right edge, a search by Chinese text or by pinyin initials ("bj" finds 北京), and the
// city the phone is in, found by location and reverse geocoding. A tap on a city follows it,
// or unfollows it when it is followed already; the change itself is made by the delegate (the
// drawer's side list), and a short notice confirms it. Following a city closes the screen;
// unfollowing leaves it open.
//
// Opening it (the side list): make it, hand it the user's followed cities with
// setSelectedCity (a view of AppUser's list, read at every check, so the delegate's changes
// show), set the delegate, and present it animated. The screen never waits for the city
// database: its index is loaded on a worker (CityListSearchIndex) and the list, and any search
// typed meanwhile, show as soon as it is ready.
//
// Location: the screen runs its own location manager and geocoder. A fix stops the updates
// and is named by reverse geocoding (in Chinese, the language of the city database, without
// touching the user's language settings). Every placemark of the answer that names a city
// and its province is looked up; a failed answer, or one in which no placemark names both,
// is asked again 2 s later, up to five times, after which the updates start again.
//
// Main thread. Owned by its presenter while presented.

#include "screens/cityListCell.h"
#include "screens/CityListSearchIndex.h"

#include "controls/NotifyHUD.h"
#include "controls/SectionIndexView.h"
#include "core/VXDBaseViewController.h"
#include "weather/CityWoeID.h"

#include "platform/foundation/RunLoop.h"
#include "platform/location/Geocoder.h"
#include "platform/location/LocationManager.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UITableView.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QNCompatibleAlert;

// What the screen asks of the side list. Both operations are optional: the defaults answer
// "not implemented" (false), and the screen shows its notice only for an answered one.
class CityListViewDelegate {
public:
    virtual ~CityListViewDelegate() = default;
    // Follow the city (AppUser::addAttentionCityID); true when implemented.
    virtual bool SelectNewCity(const CityWoeIDPtr& city);
    // Stop following the city (AppUser::removeAttentionCityID); true when implemented.
    virtual bool DeselectCity(const CityWoeIDPtr& city);
};

class CityListViewViewController : public VXDBaseViewController,
                                   public platform::UITableViewDataSource,
                                   public platform::UITableViewDelegate,
                                   public platform::UISearchBarDelegate,
                                   public platform::LocationManagerDelegate,
                                   public SectionIndexViewDataSource {
    Q_OBJECT

public:
    using CityList = QList<CityWoeIDPtr>;

    static constexpr double kSectionHeaderHeight = 30;
    static constexpr double kNoticeDuration = 1.0;
    static constexpr double kNoticeSpeed = 0.5;
    static constexpr double kDeviceSearchDelay = 5.0;
    static constexpr double kGeoRetryDelay = 2.0;
    // Retries after the first answer; one more failure restarts the location updates.
    static constexpr int32_t kMaxGeoRetries = 5;
    static constexpr double kDistanceFilter = 1000.0;
    // The language the city database names places in, asked of the geocoder.
    static constexpr const char* kGeocodingLanguage = "zh-Hans";

    CityListViewViewController();
    ~CityListViewViewController() override;

    // ---- set by the opener ---------------------------------------------------------------
    std::shared_ptr<CityListViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<CityListViewDelegate>& delegate) { m_delegate = delegate; }
    // The followed cities, held weakly; for AppUser's list:
    //   std::shared_ptr<const CityList>(user, &user->attentionCityids())
    std::shared_ptr<const CityList> selectedCity() const { return m_selectedCity.lock(); }
    void setSelectedCity(const std::weak_ptr<const CityList>& cities) { m_selectedCity = cities; }

    // ---- the located city ----------------------------------------------------------------
    CityWoeIDPtr LocationCity() const { return mCurrentCity; }
    // None is ignored. Shows the city's name (a city the database does not know, integerID
    // -1, with the no-weather text) and, for a known city, its check mark when followed.
    void setLocationCity(const CityWoeIDPtr& city);

    // ---- search --------------------------------------------------------------------------
    bool isSearching() const { return mIsSearching; }
    // Hides the index in search mode; shows the no-result text in search mode without
    // results (once the city index is there).
    void setIsSearching(bool searching);
    const CityList& searchResults() const { return searchResultsArray; }
    const CityList& searchSource() const { return searchSourceArray; }

    // ---- cities --------------------------------------------------------------------------
    // Whether the followed cities hold one with the same integerID.
    bool isSelectCity(const CityWoeIDPtr& city) const;
    // The city at a row of the letter sections; none out of range.
    CityWoeIDPtr getCityAtTableViewIndexPath(const platform::NSIndexPath& indexPath) const;
    QStringList FirstLetterArray() const { return m_FirstLetterArray; }
    void setFirstLetterArray(const QStringList& letters) { m_FirstLetterArray = letters; }
    QHash<QString, CityList> SectionDict() const { return m_SectionDict; }
    void setSectionDict(const QHash<QString, CityList>& sections) { m_SectionDict = sections; }
    // Whether the city index has arrived.
    bool isCityIndexReady() const { return m_index != nullptr; }

    // ---- life cycle ----------------------------------------------------------------------
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // ---- steps ---------------------------------------------------------------------------
    void LocalizedLabelText();
    // Takes the sections and the search source from the city index (nothing before it is
    // there).
    void BuildSectionArrayData();
    // Reloads the table and the index, then runs the list back to its top.
    void refreshTable();
    void initIndexView();
    void CreateLocation();
    // Starts the location updates, or tells the user that location services are off.
    void StartLocation();
    // Reverse-geocodes the fix (see the top of this file).
    void GeoLocation(const platform::Location& location);
    // The confirmation notice; nothing while one is still on its way.
    void displayNotifyForAdd(bool add, const QString& cityName);
    // Dismisses the screen (queued on the main queue).
    void BackToSuperView();

    // ---- actions -------------------------------------------------------------------------
    // The located city's row: the same toggle as a row, for a city the database knows.
    void OnCurrentCityBtnClicked(platform::UIControl* sender);
    void OnOKButtonClicked(platform::UIControl* sender);

    // ---- table ---------------------------------------------------------------------------
    int64_t numberOfSectionsInTableView(platform::UITableView* tableView) override;
    int64_t tableViewNumberOfRowsInSection(platform::UITableView* tableView, int64_t section) override;
    platform::UITableViewCell* tableViewCellForRowAtIndexPath(platform::UITableView* tableView,
                                                              const platform::NSIndexPath& indexPath) override;
    platform::UIView* tableViewViewForHeaderInSection(platform::UITableView* tableView, int64_t section) override;
    double tableViewHeightForHeaderInSection(platform::UITableView* tableView, int64_t section) override;
    double tableViewHeightForRowAtIndexPath(platform::UITableView* tableView, const platform::NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(platform::UITableView* tableView, const platform::NSIndexPath& indexPath) override;
    void scrollViewWillBeginDecelerating(platform::UIScrollView* scrollView) override;

    // ---- index ---------------------------------------------------------------------------
    QStringList sectionIndexTitlesForIndexView(SectionIndexView* indexView) override;
    int64_t sectionForSectionIndexTitle(SectionIndexView* indexView, const QString& title, int64_t index) override;

    // ---- search bar ----------------------------------------------------------------------
    void searchBarTextDidChange(platform::UISearchBar* searchBar, const QString& searchText) override;
    void searchBarCancelButtonClicked(platform::UISearchBar* searchBar) override;

    // ---- location ------------------------------------------------------------------------
    void locationManagerDidChangeAuthorizationStatus(platform::LocationManager& manager,
                                                     platform::LocationAuthorizationStatus status) override;
    void locationManagerDidUpdateToLocation(platform::LocationManager& manager,
                                            const std::optional<platform::Location>& newLocation,
                                            const std::optional<platform::Location>& oldLocation) override;
    void locationManagerDidFailWithError(platform::LocationManager& manager, const platform::LocationError& error) override;

    const std::shared_ptr<platform::LocationManager>& locationManager() const { return m_locationManager; }
    const std::shared_ptr<platform::Geocoder>& geocoder() const { return m_geocoder; }
    int32_t GeoLocationRetryCount() const { return m_GeoLocationRetryCount; }
    // The geocoder's answer for the fix: each placemark naming a city and its province is
    // looked up; an answer without one is asked again (see the top of this file).
    // Public so that answers the offline geocoder never gives (several placemarks) can be
    // handed in.
    void geocodingFinished(const platform::Location& location,
                           const std::optional<QList<platform::Placemark>>& placemarks,
                           const std::optional<platform::LocationError>& error);
    // The notice on display (none once it has gone).
    NotifyHUD* notify() const { return m_notify.data(); }
    // The alert about location services being off, while it shows.
    bool isLocationAlertShowing() const;

    // ---- the screen's views --------------------------------------------------------------
    platform::UILabel* CurrentLocalTitleLabel() const { return m_CurrentLocalTitleLabel.data(); }
    platform::UITableView* CityTableView() const { return m_CityTableView.data(); }
    platform::UIImageView* selectedFlagImg() const { return m_selectedFlagImg.data(); }
    platform::UILabel* CurrentCityLabel() const { return m_CurrentCityLabel.data(); }
    platform::UISearchBar* CitySearchBar() const { return m_CitySearchBar.data(); }
    platform::UIView* CityTableContentView() const { return m_CityTableContentView.data(); }
    platform::UILabel* FoundNoCityMsgLabel() const { return m_FoundNoCityMsgLabel.data(); }
    SectionIndexView* indexView() const { return m_indexView.data(); }
    platform::UIButton* currentCityButton() const { return m_currentCityButton.data(); }
    platform::UIButton* okButton() const { return m_okButton.data(); }

private:
    void setupLayout();
    // The index has arrived: sections, table, and the search typed meanwhile.
    void cityIndexReady(const std::shared_ptr<const CityListSearchIndex>& index);
    void search(const QString& text);
    // A row's or the located row's tap: follows or unfollows, with its check mark.
    void toggleCity(const CityWoeIDPtr& city, platform::UIImageView* checkMark, bool closesOnAdd);
    void syncCheckMarks(const platform::UIImageView* tapped);
    void resignSearchKeyboard();
    void retryGeoLocation(const platform::Location& location);
    // Looks the geocoded city up once the index is there.
    void locateCityNamed(const QString& city, const QString& province);
    void showHeldCity(bool withCheckMark);
    std::shared_ptr<CityListViewViewController> selfPtr();
    // A one-shot timer that goes with the screen.
    void afterDelay(double seconds, std::function<void()> call);

    std::shared_ptr<platform::LocationManager> m_locationManager;
    std::shared_ptr<platform::Geocoder> m_geocoder;
    CityWoeIDPtr mCurrentCity;
    bool mIsSearching = false;
    CityList searchSourceArray;
    CityList searchResultsArray;
    QPointer<NotifyHUD> m_notify;
    int32_t m_GeoLocationRetryCount = 0;
    std::weak_ptr<CityListViewDelegate> m_delegate;
    std::weak_ptr<const CityList> m_selectedCity;
    QStringList m_FirstLetterArray;
    QHash<QString, CityList> m_SectionDict;
    std::shared_ptr<const CityListSearchIndex> m_index;
    // A geocoded city waiting for the index: (city, province).
    std::optional<std::pair<QString, QString>> m_pendingPlace;
    QList<platform::RunLoopTimerPtr> m_timers;
    std::shared_ptr<QNCompatibleAlert> m_locationAlert;

    QPointer<platform::UIView> m_topBar;
    QPointer<platform::UIView> m_locationRow;
    QPointer<platform::UILabel> m_CurrentLocalTitleLabel;
    QPointer<platform::UITableView> m_CityTableView;
    QPointer<platform::UIImageView> m_selectedFlagImg;
    QPointer<platform::UILabel> m_CurrentCityLabel;
    QPointer<platform::UISearchBar> m_CitySearchBar;
    QPointer<platform::UIView> m_CityTableContentView;
    QPointer<platform::UILabel> m_FoundNoCityMsgLabel;
    QPointer<SectionIndexView> m_indexView;
    QPointer<platform::UIButton> m_currentCityButton;
    QPointer<platform::UIButton> m_okButton;
};
