#pragma once
// One row of the city list: the city's name as the list shows it (name and province) and a
// check mark for a followed city. The row knows its city weakly; the list's records own it.
// Main thread; owned by its table.

#include "weather/CityWoeID.h"

#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"

#include <QPointer>

#include <memory>

class cityListCell : public platform::UITableViewCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "CityCell";
    static constexpr double kRowHeight = 44;

    explicit cityListCell(platform::UITableViewCellStyle style = platform::UITableViewCellStyle::Default,
                          const QString& reuseIdentifier = QString::fromLatin1(kReuseIdentifier));

    CityWoeIDPtr city() const { return m_city.lock(); }
    void setCity(const CityWoeIDPtr& city) { m_city = city; }

    platform::UILabel* cityNameLabel() const { return m_cityNameLabel.data(); }
    void setCityNameLabel(platform::UILabel* label) { m_cityNameLabel = label; }
    platform::UIImageView* selectedImage() const { return m_selectedImage.data(); }
    void setSelectedImage(platform::UIImageView* image) { m_selectedImage = image; }

    void setSelected(bool selected, bool animated) override;

private:
    void setupLayout();

    std::weak_ptr<CityWoeID> m_city;
    QPointer<platform::UILabel> m_cityNameLabel;
    QPointer<platform::UIImageView> m_selectedImage;
};
