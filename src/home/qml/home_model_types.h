#pragma once
// The home view model and its pages model as QML types (module "Kivo.HomeModel"), so screens can declare
// `required property HomeViewModel viewModel` and tools can check their bindings. Neither can be made in
// QML: the root controller owns the one view model and hands it down.

#include "home/detail_view_models.h"
#include "home/favourite_locations_model.h"
#include "home/home_view_model.h"
#include "home/page_presentation.h"

#include <QtQml/qqml.h>

namespace kivo::home::qml {

struct HomeViewModelForeign {
    Q_GADGET
    QML_FOREIGN(kivo::home::HomeViewModel)
    QML_NAMED_ELEMENT(HomeViewModel)
    QML_UNCREATABLE("The root controller owns the one home view model")
};

struct FavouriteLocationsModelForeign {
    Q_GADGET
    QML_FOREIGN(kivo::home::FavouriteLocationsModel)
    QML_NAMED_ELEMENT(FavouriteLocationsModel)
    QML_UNCREATABLE("The home view model owns its pages")
};

// The detail sheets' models: made by the view model for each opening, read by the sheets.
struct DailyViewModelForeign {
    Q_GADGET
    QML_FOREIGN(kivo::home::DailyViewModel)
    QML_NAMED_ELEMENT(DailyViewModel)
    QML_UNCREATABLE("Made by HomeViewModel.makeDailyViewModel()")
};

struct HourlyViewModelForeign {
    Q_GADGET
    QML_FOREIGN(kivo::home::HourlyViewModel)
    QML_NAMED_ELEMENT(HourlyViewModel)
    QML_UNCREATABLE("Made by HomeViewModel.makeHourlyViewModel()")
};

// What one home page shows, read from the page's content object.
struct HomePagePresentationForeign {
    Q_GADGET
    QML_FOREIGN(kivo::home::HomePagePresentation)
    QML_NAMED_ELEMENT(HomePagePresentation)
    QML_UNCREATABLE("Read from a home page's content")
};

} // namespace kivo::home::qml
