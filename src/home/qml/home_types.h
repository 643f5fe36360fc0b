#pragma once
// Registers the home logic's C++ types with QML without adding QML macros to the logic itself, which
// builds and is tested without a QML engine.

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
    QML_UNCREATABLE("The application owns the one home view model.")
};

struct FavouriteLocationsModelForeign {
    Q_GADGET
    QML_FOREIGN(kivo::home::FavouriteLocationsModel)
    QML_NAMED_ELEMENT(FavouriteLocationsModel)
    QML_UNCREATABLE("Read from HomeViewModel.favouriteLocations.")
};

struct DailyViewModelForeign {
    Q_GADGET
    QML_FOREIGN(kivo::home::DailyViewModel)
    QML_NAMED_ELEMENT(DailyViewModel)
    QML_UNCREATABLE("Made by HomeViewModel.makeDailyViewModel().")
};

struct HourlyViewModelForeign {
    Q_GADGET
    QML_FOREIGN(kivo::home::HourlyViewModel)
    QML_NAMED_ELEMENT(HourlyViewModel)
    QML_UNCREATABLE("Made by HomeViewModel.makeHourlyViewModel().")
};

struct HomePagePresentationForeign {
    Q_GADGET
    QML_FOREIGN(kivo::home::HomePagePresentation)
    QML_NAMED_ELEMENT(HomePagePresentation)
    QML_UNCREATABLE("Read from a home page's content.")
};

} // namespace kivo::home::qml
