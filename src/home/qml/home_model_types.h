#pragma once
// The home view model and its pages model as QML types (module "Kivo.HomeModel"), so screens can declare
// `required property HomeViewModel viewModel` and tools can check their bindings. Neither can be made in
// QML: the root controller owns the one view model and hands it down.

#include "home/favourite_locations_model.h"
#include "home/home_view_model.h"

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

} // namespace kivo::home::qml
