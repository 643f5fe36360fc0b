#pragma once
// The home pager's pages as a list model: one row per page, with what the page header and the pager dots
// show. A page's texts are worked out when first asked for and kept until the page changes, so a unit or
// language change only needs refreshTexts().

#include "home/favourite_location.h"
#include "home/page_presentation.h"

#include <QAbstractListModel>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kivo {
class KeyValueStorageProtocol;
namespace present {
class LanguageManager;
}
} // namespace kivo

namespace kivo::home {

class FavouriteLocationsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        PageIdRole = Qt::UserRole + 1,
        NameRole,
        CodeRole,
        HasWeatherRole,
        IsCurrentLocationRole,
        TemperatureRole,
        ConditionTextRole,
        IconRole,
        StillRole,
        VideoRole,
        VideoLoopRole,
        // The saved-location card: the place's gateway id ("" without a record), whether the page has a
        // place record, and the card's texts and image (the time is the place's clock time; the screen
        // shows "My Location" instead on the device position's card).
        LocationIdRole,
        HasLocationRole,
        CardTimeRole,
        CardIconRole,
        CardTemperatureRole,
        CardHighRole,
        CardLowRole,
        CardImageRole,
    };
    Q_ENUM(Role)

    // `pages` is the view model's list and must outlive the model; `isCurrentLocation` tells the page of
    // the device position (or the fallback place). Texts are redrawn when a unit choice or, given a
    // language manager, the language changes.
    FavouriteLocationsModel(const std::vector<FavouriteLocation>* pages,
                            std::shared_ptr<KeyValueStorageProtocol> storage,
                            std::function<bool(const FavouriteLocation&)> isCurrentLocation,
                            present::LanguageManager* language = nullptr, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }

    // A row's values by role name, for QML and tests ("name", "temperature", ...).
    Q_INVOKABLE QVariantMap get(int row) const;
    // Whether a page's forecast came from Open-Meteo (its daily document names it as its source), whose
    // licence asks for a credit line wherever its data is shown.
    Q_INVOKABLE bool weatherFromOpenMeteo() const;

    // The view model calls these around its own changes to the list.
    void beginReset();
    void endReset();
    void pageChanged(int row);
    void beginRemove(int row);
    void endRemove();
    void beginAppend(int count);
    void endAppend();

public slots:
    // Units or language changed: every text is read again.
    void refreshTexts();

signals:
    void countChanged();

private:
    // What a page's header and card show, worked out once per page and kept until the page, the list,
    // the units or the language change.
    struct PageTexts {
        HomeHeader header;
        LocationCard card;
    };
    const PageTexts& textsOf(int row) const;
    // The roles that need neither the header nor the card.
    QVariant pageValue(const FavouriteLocation& page, int role) const;

    const std::vector<FavouriteLocation>* m_pages;
    std::shared_ptr<KeyValueStorageProtocol> m_storage;
    std::function<bool(const FavouriteLocation&)> m_isCurrentLocation;
    // By row; empty entries are worked out when next read.
    mutable std::vector<std::optional<PageTexts>> m_texts;
};

} // namespace kivo::home
